/*
 * Edits the word list kept in the preferences as plain text, one word a line. The constructor
 * fills the editor from the stored array, and save() turns the text back into an array through
 * words() and hands it to the preferences. Only a save that does not throw closes the dialog and
 * runs the callback.
 */
#include "pages/desktop_modern_supply_watchwords.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "foundation/errors.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {

WatchwordDialog::WatchwordDialog(WindowServices& window, std::function<void()> saved)
    : QDialog(&window.widget()), window_(window), saved_(std::move(saved)) {
  setWindowTitle("관심 검색어");
  fit_dialog(this, &window.widget(), 570, 420);
  QBoxLayout* column = box(this, 24);
  column->addWidget(label("소식을 모아 볼 이름을 적어 주세요", "sectionTitle", true));
  column->addWidget(
      label("제품명이나 성분명을 한 줄에 하나씩 입력하세요. 최대 40개까지 저장할 수 있습니다.",
            "muted", true));
  editor = new QPlainTextEdit;
  QStringList stored;
  for (const Json& word : window.preferences().value().value("watchwords", Json::array()))
    if (word.is_string()) stored << QString::fromStdString(word.get<std::string>());
  editor->setPlainText(stored.join("\n"));
  column->addWidget(editor, 1);
  message = label({}, "muted", true);
  column->addWidget(message);
  QBoxLayout* actions = box(nullptr, 0, 12, true);
  actions->addStretch();
  cancel_button = button("취소", [this] { reject(); });
  save_button = button(
      "저장", [this] { save(); }, "primary");
  actions->addWidget(cancel_button);
  actions->addWidget(save_button);
  column->addLayout(actions);
}

Json WatchwordDialog::words(const QString& text) {
  // Every line break a pasted text may carry, as str.splitlines sees them.
  static const QRegularExpression breaks(
      QStringLiteral("\r\n|[\n\r\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
  Json kept = Json::array();
  QSet<QString> seen;
  for (const QString& line : text.split(breaks)) {
    const QString word = line.trimmed();
    // The comparison is exact, so words that differ only in case both stay. The lines "b", " a",
    // "" and "b" give ["b","a"].
    if (word.isEmpty() || seen.contains(word)) continue;
    seen.insert(word);
    kept.push_back(word.toStdString());
  }
  return kept;
}

void WatchwordDialog::save() {
  try {
    // words() sets no limit on the count; a list the preferences refuse arrives below as a
    // ValueError.
    window_.preferences().save("watchwords", words(editor->toPlainText()));
  } catch (const ValueError& refusal) {
    message->setText(QString::fromUtf8(refusal.what()));
    return;
  } catch (const OsError& failure) {
    message->setText(QString::fromUtf8(failure.what()));
    return;
  }
  accept();
  // An empty function is allowed here; calling one without this check would throw
  // std::bad_function_call.
  if (saved_) saved_();
}

}  // namespace velmora::desktop_modern
