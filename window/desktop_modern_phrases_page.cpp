// Building the phrases page and filling its list.
#include "window/desktop_modern_phrases_page.h"

#include <QSplitter>

#include "foundation/errors.h"
#include "pharmacy/pharmacy_workflow_templates.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page_combo.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

// A function-local static is built on first use, so installing works even while other static
// objects are being set up. It stays empty until something is installed.
std::function<void(QWidget&)>& excel_manager() {
  static std::function<void(QWidget&)> installed;
  return installed;
}

QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), value.size());
}

}  // namespace

void install_excel_manager(std::function<void(QWidget& window)> open_manager) {
  excel_manager() = std::move(open_manager);
}

// stored_phrases() reads the window member, so window has to stay declared before baseline in the
// class. refresh() comes last because it needs the list that build_list makes.
PhrasesPage::PhrasesPage(WindowServices& window)
    : Page(&window.widget(), "내 단어·문장", {}), window(window), baseline(stored_phrases()) {
  title->hide();
  subtitle->hide();
  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(build_list());
  splitter->addWidget(build_editor());
  splitter->setChildrenCollapsible(false);
  splitter->setSizes({320, 540});
  layout->addWidget(splitter, 1);
  refresh();
}

QWidget* PhrasesPage::build_list() {
  auto* pane = new QWidget;
  QBoxLayout* column = box(pane, 0, 12);
  excel_button = button(
      "엑셀 단어 등록·관리", [this] { excel_terms(); }, "excelImport", "spreadsheet");
  excel_button->setMinimumHeight(64);
  excel_button->setAccessibleName("엑셀 단어 등록·관리");
  column->addWidget(excel_button);
  column->addWidget(button(
      "새 문장", [this] { new_phrase(); }, {}, "plus"));
  rows = listing();
  rows->setAccessibleName("저장한 단축어 목록");
  // Reports keyboard moves as well as clicks, and hands over the row being left so that select can
  // return to it when a draft is in the way.
  connect(rows, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* current, QListWidgetItem* previous) {
            guarded("the phrase list", [&] { select(current, previous); });
          });
  column->addWidget(rows, 1);
  // Each example carries its position in TEMPLATES as item data. The heading at index 0 carries
  // none, which is how template_selected tells it from a real choice.
  templates = new PageCombo;
  templates->addItem("문장 예시 가져오기");
  for (std::size_t index = 0; index < pharmacy_workflow::TEMPLATES.size(); ++index)
    templates->addItem(text_of(pharmacy_workflow::TEMPLATES[index].title), static_cast<int>(index));
  templates->setAccessibleName("가져올 문장 예시");
  // activated fires only for a choice by the user, so the setCurrentIndex(0) in template_selected
  // doesn't call back into this handler.
  connect(templates, &QComboBox::activated, this,
          [this](int index) { guarded("the phrase examples", [&] { template_selected(index); }); });
  column->addWidget(templates);
  return pane;
}

QWidget* PhrasesPage::build_editor() {
  // This layout belongs to the card and hides the page's own layout member for the rest of the
  // method.
  auto [frame, layout] = card("card", 18);
  frame->setMinimumWidth(360);
  auto* content = new QWidget;
  QBoxLayout* fields = box(content, 0, 10);
  editor_title = label("짧게 부르고, 길게 쓰세요", "sectionTitle", true);
  editor_hint = label("예: 입고문의 → 약품 입고를 문의하는 문장", "muted", true);
  fields->addWidget(editor_title);
  fields->addWidget(editor_hint);
  fields->addWidget(label("단축어"));
  shortcut = new QLineEdit;
  shortcut->setMaxLength(40);
  shortcut->setPlaceholderText("공백 없이, 예: 입고문의");
  shortcut->setAccessibleName("단축어");
  fields->addWidget(shortcut);
  fields->addWidget(label("불러올 문장"));
  body = new QPlainTextEdit;
  body->setPlaceholderText("[약품명]의 입고 예정일을 확인 부탁드립니다.");
  body->setAccessibleName("단축어 문장");
  body->setMinimumHeight(145);
  // The body takes no tab characters: Tab moves on, as in every other field.
  body->setTabChangesFocus(true);
  fields->addWidget(body, 1);
  fields->addWidget(
      label("최대 40줄·1000자. [약품명]처럼 빈칸을 넣어 직접 채울 수 있습니다. 환자 "
            "이름·기록은 저장하지 마세요.",
            "muted", true));
  editor_area = scrolled(content);
  // Its fields take the focus; the area itself would be a Tab stop that shows nothing.
  editor_area->setFocusPolicy(Qt::NoFocus);
  // The stretch gives spare height to the scroll area, while the message and both button rows keep
  // their natural height below it.
  layout->addWidget(editor_area, 1);
  // Under the fields, beside the buttons that set it: never scrolled away.
  message = label({}, "muted", true);
  layout->addWidget(message);

  QBoxLayout* actions = box(nullptr, 0, 9, true);
  save_button = button(
      "문장 저장", [this] { save(); }, "primary", "check");
  actions->addWidget(save_button);
  actions->addWidget(button("작성 취소", [this] { cancel(); }));
  actions->addStretch();
  layout->addLayout(actions);

  QBoxLayout* more = box(nullptr, 0, 12, true);
  more->addWidget(button(
      "문장 채우고 복사", [this] { fill_and_copy(); }, "quiet", "copy"));
  more->addStretch();
  delete_button = button(
      "삭제", [this] { delete_phrase(); }, "danger");
  more->addWidget(delete_button);
  layout->addLayout(more);
  return frame;
}

void PhrasesPage::adapt(bool) {
  title->hide();
  subtitle->hide();
  // Goes by the window's height and ignores the compact flag: at 620 pixels the heading and the
  // hint show, at 619 they give their room to the fields.
  const bool roomy = window.widget().height() >= 620;
  editor_title->setVisible(roomy);
  editor_hint->setVisible(roomy);
}

void PhrasesPage::excel_terms() {
  // Calling an empty std::function would only raise bad_function_call; this error names what is
  // absent.
  if (!excel_manager()) throw RuntimeError("the Excel term-list manager is not installed");
  excel_manager()(window.widget());
}

Draft PhrasesPage::draft() const {
  // Trimming here serves both uses: a space typed at the end doesn't make the page dirty, and save
  // stores the text without it.
  return {shortcut->text().trimmed(), body->toPlainText().trimmed()};
}

Json PhrasesPage::stored_phrases() const {
  // Asks the controller anew on each call, so it returns the list as it is now, while baseline
  // holds the list from when editing began. A record without phrases gives an empty array.
  return window.controller().settings().value("phrases", Json::array());
}

void PhrasesPage::refresh() {
  // Clearing the list can change its current item, and select would then load another phrase or
  // complain about the draft. With signals blocked the editor stays as it is, and a caller that
  // wants a row selected does so afterwards, as save does.
  const QSignalBlocker quiet(rows);
  rows->clear();
  for (const Json& phrase : stored_phrases()) {
    const QString key = QString::fromStdString(phrase.value("shortcut", ""));
    const QString text = QString::fromStdString(phrase.value("body", ""));
    // The map under "phrase" is what select and save read back from a row, so its key names must
    // match theirs.
    add_row(rows, key, text, {{"phrase", QVariantMap{{"shortcut", key}, {"body", text}}}});
  }
}

}  // namespace velmora::desktop_modern
