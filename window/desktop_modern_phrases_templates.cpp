// Phrase templates, product phrases and fill-and-copy.
#include <QLayout>
#include <set>

#include "dictionary/client_terms.h"
#include "pharmacy/pharmacy_workflow_templates.h"
#include "phrases/personal_phrases.h"
#include "qt/kit/desktop_modern_kit.h"
#include "window/desktop_modern_fill_dialog.h"
#include "window/desktop_modern_phrases_page.h"

namespace velmora::desktop_modern {
namespace {

QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), value.size());
}

}  // namespace

void PhrasesPage::template_selected(int index) {
  const QVariant data = templates->itemData(index);
  // Returns the box to its heading whatever was chosen, even if prepare then leaves the draft in
  // place.
  templates->setCurrentIndex(0);
  if (data.isValid()) prepare(data.toInt());
}

bool PhrasesPage::prepare(int index, const QString& product) {
  // Only an edited draft needs the question; an untouched template is dropped without one.
  // cancel() makes the page clean, so the new_phrase() below isn't refused.
  if (dirty()) {
    if (edited() && !window.confirm("다른 예시 가져오기",
                                    "저장하지 않은 내용을 지우고 선택한 예시를 가져올까요?"))
      return false;
    cancel();
  }
  if (!new_phrase()) return false;
  // at() throws for an index outside the table; a negative one becomes a huge size and throws too.
  const auto& chosen = pharmacy_workflow::TEMPLATES.at(static_cast<std::size_t>(index));
  std::set<std::string> taken;
  for (const Json& phrase : stored_phrases())
    taken.insert(client_terms::normalized(phrase.value("shortcut", "")));
  // Cut by code points so a suffixed shortcut stays within 40.
  const QString base = text_of(chosen.shortcut);
  QString candidate = base;
  // Tries the base, then the base with 2, 3 and so on, cutting the base itself each time and not
  // the last candidate. A base of 40 code points keeps 39 before "2" and 38 before "10".
  for (int n = 2; taken.count(client_terms::normalized(candidate.toStdString())); ++n) {
    const QString suffix = QString::number(n);
    const QList<uint> points = base.toUcs4();
    const auto keep = std::min<qsizetype>(points.size(), 40 - suffix.size());
    candidate =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), keep) + suffix;
  }
  shortcut->setText(candidate);
  QString text = text_of(chosen.body);
  // Without a product the placeholder stays in the text, for the user or fill_and_copy to fill.
  if (!product.isEmpty()) text.replace("[약품명]", product);
  body->setPlainText(text);
  // Set after both fields and read back through draft(), so it equals the trimmed editor text and
  // edited() stays false until the user types. clean is still empty, so dirty() is already true.
  template_draft = draft();
  QString note = "내용을 확인하고 문장 저장을 눌러 주세요.";
  if (candidate != base) note += " 같은 단축어가 있어 ‘" + candidate + "’로 가져왔습니다.";
  show_note(message, note);
  // The filled-in shortcut has the focus: the user sees it, wherever the
  // editor was scrolled (the note above may have taken room from it).
  editor_area->parentWidget()->layout()->activate();
  // Relies on the layout just activated; otherwise it would scroll by the sizes from before the
  // note changed.
  editor_area->ensureWidgetVisible(shortcut);
  return true;
}

void PhrasesPage::fill_and_copy() {
  const QString text = body->toPlainText().trimmed();
  if (text.isEmpty()) {
    show_note(message, "복사할 문장을 선택하거나 작성해 주세요.", true);
    return;
  }
  const std::string raw = text.toStdString();
  // Works on the editor's text, saved or not. Text without fields goes straight to the clipboard,
  // the rest through the dialog.
  const std::vector<std::string> names = personal_phrases::fields(raw);
  if (names.empty()) {
    window.copy_text(text);
    return;
  }
  FillDialog dialog(&window.widget(), raw, names,
                    [this](const QString& filled) { window.copy_text(filled); });
  dialog.exec();
}

}  // namespace velmora::desktop_modern
