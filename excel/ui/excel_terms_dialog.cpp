// Construction of the import dialog, opening a workbook in the background and
// the error box.
#include "excel/ui/excel_terms_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <any>
#include <filesystem>

#include "excel/preview.h"
#include "excel/term_store.h"
#include "excel/ui/excel_terms_ui.h"
#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/qt_paths.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_window.h"

namespace velmora::excel_terms_ui {
namespace {

namespace prompts = desktop_modern::prompts;
using desktop_modern::guarded;

// The object name registerTerms marks a main button, and several buttons share it. The blue shades
// are written for one edition; dialog_style passes the sheet through edition_style for the role.
constexpr const char* kStyle =
    "QDialog { background: #f7f9fc; color: #172b45; }\n"
    "QLabel, QCheckBox, QListWidget, QTableWidget, QPushButton { font-size: 16px; }\n"
    "QPushButton { min-height: 44px; padding: 0 14px; background:white; border:1px solid "
    "#b8c8e6; border-radius:8px; }\n"
    "QPushButton:hover { background:#eef3ff; border-color:#204fd2; }\n"
    "QPushButton:disabled { color:#8491a6; background:#f1f3f7; }\n"
    "QCheckBox { min-height: 38px; }\n"
    "QCheckBox::indicator { width: 24px; height: 24px; }\n"
    "QTableWidget::indicator { width: 24px; height: 24px; }\n"
    "QPushButton#registerTerms { background: #185bb5; color: white; font-weight: bold; }\n"
    "QPushButton#registerTerms:disabled { background: #dce3ed; color: #526178; }\n"
    "QPushButton:focus { border: 2px solid #204fd2; }\n"
    "QPushButton#registerTerms:focus { border: 2px solid #e5ad36; }\n";

QLabel* wrapped(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Workbook and file names reach these labels: never read them as markup,
  // and a long name without break points must not widen the dialog.
  label->setTextFormat(Qt::PlainText);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

QString qtext(const std::string& text) {
  return QString::fromStdString(text);
}

std::string first_code_points(const std::string& text, std::size_t count) {
  return text::cut(text, count);
}

}  // namespace

QString dialog_style(const std::string& role) {
  return qtext(desktop_modern_style::edition_style(kStyle, role));
}

// The role is read first because the style sheet, the table's colours and the store file all
// depend on it. The widgets must exist before refresh and update_selection, which write to them.
ExcelTermsDialog::ExcelTermsDialog(desktop_modern::ModernWindow& window)
    : QDialog(&window), window(window) {
  role = window.controller().settings().at("role").get<std::string>();
  setWindowTitle("엑셀에서 자동완성 용어 등록");
  // The full size where the screen has room, else the screen's work area.
  desktop_modern::fit_dialog(this, &window, 1120, 850);
  setStyleSheet(dialog_style(role));
  // Closing does not destroy the dialog at once, so a workbook read may still finish afterwards;
  // import_done checks this flag and drops the result.
  connect(this, &QDialog::finished, this, [this](int) { closed = true; });
  build_layout();
  // These controls act on preview rows, and there are none until a workbook has been read.
  for (QWidget* control : preview_controls)
    control->hide();
  refresh();
  update_selection();
  import_button->setFocus();
}

// Without a row the button goes to top_row_, which must therefore exist before such a call. The
// lambda takes no argument, so the checked flag of clicked is dropped. The text handed to guarded
// is the one given here, even if the button is relabelled later, as toggle_button is.
QPushButton* ExcelTermsDialog::add_button(const QString& text, void (ExcelTermsDialog::*slot)(),
                                          QBoxLayout* row) {
  auto* button = new QPushButton(text);
  connect(button, &QPushButton::clicked, this,
          [this, slot, text] { guarded(text.toStdString(), [&] { (this->*slot)(); }); });
  (row ? row : top_row_)->addWidget(button);
  return button;
}

// Widgets are created without a parent and get one when their layout is installed on a widget. The
// order of the addWidget and addLayout calls is the order on screen, from top to bottom.
void ExcelTermsDialog::build_layout() {
  // Everything but the bottom row scrolls, so the register button stays on
  // a screen smaller than the dialog's full size.
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(10);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(
      wrapped("엑셀에 있는 용어를 등록하면, 이름을 몇 글자만 입력해도 찾아줍니다.\n용어 이름만 "
              "입력합니다. 투여량·횟수·일수는 자동 입력하지 않습니다."));

  // Set before the two add_button calls below, which pass no row and so land here.
  top_row_ = new QHBoxLayout;
  import_button = new QPushButton("엑셀 파일 불러오기");
  // The click's checked flag is no list to replace: a new list starts.
  connect(import_button, &QPushButton::clicked, this,
          [this] { guarded("the import button", [&] { open_file(); }); });
  top_row_->addWidget(import_button);
  add_button("샘플 엑셀 다운로드", &ExcelTermsDialog::template_);
  add_button("엑셀 작성 예시 보기", &ExcelTermsDialog::show_guide);
  import_button->setObjectName("registerTerms");
  layout->addLayout(top_row_);

  manage_button = new QPushButton("등록한 목록 관리 열기");
  connect(manage_button, &QPushButton::clicked, this,
          [this] { guarded("the management button", [&] { toggle_management(); }); });
  layout->addWidget(manage_button);

  manage_panel = new QWidget;
  auto* panel = new QVBoxLayout(manage_panel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(new QLabel("목록을 누른 뒤 아래 버튼을 사용하세요."));
  lists = new QListWidget;
  lists->setMaximumHeight(90);
  lists->setAccessibleName("등록된 엑셀 목록");
  // Every change of the current item, including to none, re-evaluates the three buttons under the
  // list.
  connect(lists, &QListWidget::currentItemChanged, this,
          [this] { guarded("the list of lists", [&] { update_management(); }); });
  panel->addWidget(lists);
  auto* panel_row = new QHBoxLayout;
  replace_button = add_button("다른 엑셀로 바꾸기", &ExcelTermsDialog::replace, panel_row);
  toggle_button = add_button("선택한 목록 사용 중지", &ExcelTermsDialog::toggle, panel_row);
  delete_button = add_button("선택한 목록 삭제", &ExcelTermsDialog::delete_, panel_row);
  panel->addLayout(panel_row);
  // Starts hidden to match the "open" wording on manage_button; toggle_management keeps the panel
  // and the wording in step.
  manage_panel->hide();
  layout->addWidget(manage_panel);

  summary = wrapped("위의 ‘엑셀 파일 불러오기’를 눌러 시작하세요.");
  layout->addWidget(summary);
  auto* saved_row = new QHBoxLayout;
  // The path label and its folder button stay hidden until template_ has saved a sample.
  saved_path = wrapped({});
  saved_path->hide();
  saved_row->addWidget(saved_path, 1);
  saved_folder = add_button("저장한 폴더 열기", &ExcelTermsDialog::open_saved_folder, saved_row);
  saved_folder->hide();
  layout->addLayout(saved_row);

  // The guide panel and the table both have stretch 1. A hidden widget takes no room in a layout,
  // so while the table is hidden this panel gets the spare height.
  example_panel = new QWidget;
  auto* example = new QVBoxLayout(example_panel);
  example->addWidget(example_heading());
  example->addWidget(example_picture());
  example->addWidget(
      wrapped("① 샘플 엑셀 다운로드 → ② E2부터 자주 쓰는 단어 작성 → ③ 저장 후 불러오기\n첫 줄의 "
              "제목은 그대로 두세요. E열 제목은 「하위코드명칭」입니다."));
  layout->addWidget(example_panel, 1);

  auto* controls = new QHBoxLayout;
  select_all_checkbox = new QCheckBox("전체 선택");
  // clicked fires only for the user's own action. Setting the box from code does not emit it, so
  // showing a new state there cannot start toggle_all.
  connect(select_all_checkbox, &QCheckBox::clicked, this,
          [this] { guarded("the header box", [&] { toggle_all(); }); });
  controls->addWidget(select_all_checkbox);
  all_button = add_button("모두 선택", &ExcelTermsDialog::select_all, controls);
  review_button = add_button("확인 필요한 항목 (0개)", &ExcelTermsDialog::next_review, controls);
  review_button->setEnabled(false);
  review_button->setToolTip(
      "누를 때마다 확인할 항목으로 이동합니다. 마지막 다음에는 처음으로 돌아갑니다.");
  clear_button = add_button("모두 해제", &ExcelTermsDialog::clear_selection, controls);
  layout->addLayout(controls);
  selection_label = new QLabel("선택한 항목 0개");
  layout->addWidget(selection_label);
  review_detail = wrapped({});
  review_detail->setStyleSheet("background: #fff3d6; color: #513600; padding: 10px;");
  review_detail->hide();
  layout->addWidget(review_detail);
  build_table();
  layout->addWidget(table, 1);
  // The constructor hides exactly these as a group; a new control that needs a preview belongs in
  // this list too.
  preview_controls = {select_all_checkbox, all_button, review_button, clear_button,
                      selection_label};

  auto* bottom = new QHBoxLayout;
  save_button = add_button("선택한 항목 등록", &ExcelTermsDialog::save, bottom);
  save_button->setObjectName("registerTerms");
  save_button->setEnabled(false);
  auto* close = new QPushButton("닫기");
  // accept emits finished, which sets the closed flag.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(close);
  // Only content goes into the scroll area. The bottom row is added to outer after it, which keeps
  // the register and close buttons in view.
  QScrollArea* area = desktop_modern::scrolled(content);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setFrameShape(QFrame::NoFrame);
  outer->addWidget(area, 1);
  outer->addLayout(bottom);
}

void ExcelTermsDialog::build_table() {
  table = new QTableWidget(0, 7);
  table->setHorizontalHeaderLabels(
      {"선택", "엑셀 줄", "묶음 이름", "종류", "코드", "입력될 이름", "확인할 내용"});
  // This stops text editing only; tick boxes do not depend on edit triggers and can still be
  // changed.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setAccessibleName("엑셀 등록 미리보기");
  QHeaderView* header = table->horizontalHeader();
  // One width per column in header order. They add up to 970 pixels, which fits the 1120 asked for
  // the dialog, and Interactive lets the user drag them.
  const int widths[] = {60, 75, 130, 70, 95, 240, 300};
  for (int column = 0; column < 7; ++column) {
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    table->setColumnWidth(column, widths[column]);
  }
  table->verticalHeader()->setDefaultSectionSize(44);
  table->verticalHeader()->hide();
  table->setAlternatingRowColors(true);
  // The row the review cycle selects, in the edition's pale accent rather
  // than the platform's blue.
  table->setStyleSheet(QString::fromStdString(desktop_modern_style::edition_style(
      "QTableWidget { selection-background-color: #eef3ff; selection-color: #172b45; }", role)));
  // itemChanged fires for any change to a cell, not just a tick, so filling or ticking many rows
  // with signals on would recount once per cell.
  connect(table, &QTableWidget::itemChanged, this,
          [this] { guarded("the preview table", [&] { update_selection(); }); });
  table->hide();
}

// Turns the exception into user-facing text, with the given sentence as the fallback argument, and
// hands it to the overload below.
void ExcelTermsDialog::error(const std::exception& e) {
  error(desktop_modern::failure_message(e, "엑셀 목록 작업을 마치지 못했습니다."));
}

void ExcelTermsDialog::error(const QString& text) {
  prompts::warning(this, "엑셀 목록", text);
}

// Picks a workbook, clears the current preview, fixes the target list and starts the read, which
// ends in import_done. With a record the result is meant for that list; without one a new list
// begins.
void ExcelTermsDialog::open_file(const std::optional<Json>& replace_record) {
  std::optional<Json> record;
  // Anything but a JSON object counts as no record, so the code below can read its fields.
  if (replace_record && replace_record->is_object()) record = replace_record;
  const QString chosen = prompts::open_file(this, "자동완성 엑셀 선택", {}, "Excel (*.xls *.xlsx)");
  // Cancelling leaves before any state is touched, so an existing preview and its target stay as
  // they were.
  if (chosen.isEmpty()) return;
  // Disabled while the file is read. import_done enables the import button again, and the replace
  // button through update_management if a list is selected.
  import_button->setEnabled(false);
  replace_button->setEnabled(false);
  save_button->setEnabled(false);
  // The report and the rows go together, before the recount, so that update_selection does not see
  // ticks from the previous workbook.
  report.reset();
  table->setRowCount(0);
  update_selection();
  summary->setText("파일을 읽고 있습니다. 잠시 기다려 주세요.");
  reset_review();
  const std::filesystem::path path = qt_paths::to_path(chosen);
  // A replacement keeps the id, name and alias setting of the old list, whatever the new file is
  // called. A record without "aliases" counts as false.
  if (record) {
    replace_id = record->at("id").get<std::string>();
    list_name = record->at("name").get<std::string>();
    code_search = record->value("aliases", false) == true;
  } else {
    replace_id.reset();
    // A new list is named after the file without its extension, cut to the 80 allowed:
    // "terms.xlsx" gives "terms".
    list_name = first_code_points(platform::path_text(path.stem()), excel_terms::MAX_LIST_NAME);
    code_search = false;
  }
  // The job holds only the path; the result comes back on the UI thread,
  // and a dialog that is gone by then is never reached.
  QPointer<ExcelTermsDialog> self(this);
  // path is copied into the job, so the background thread touches no widget and no member of the
  // dialog.
  window.submit(
      "excel-import", [path]() -> std::any { return excel_terms::preview(path); },
      [self](std::any value, std::exception_ptr failure) {
        // The QPointer turns null when the dialog is destroyed; the closed flag covers a dialog
        // that is closed but still alive.
        if (!self) return;
        guarded("the workbook reading", [&] {
          // The any is unpacked only without a failure, since casting one that holds no Json would
          // throw.
          self->import_done(
              failure ? std::nullopt : std::optional<Json>(std::any_cast<Json>(value)), failure);
        });
      });
}

// Exactly one of value and failure is set when called from open_file. The buttons are released in
// both cases, so a failed read can be tried again at once.
void ExcelTermsDialog::import_done(const std::optional<Json>& value, std::exception_ptr failure) {
  if (closed) return;
  import_button->setEnabled(true);
  update_management();
  if (failure) {
    QString message;
    try {
      // An exception_ptr can only be examined by rethrowing it; the second handler covers types
      // not derived from std::exception.
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      message = desktop_modern::failure_message(e, "엑셀 파일을 읽지 못했습니다.");
    } catch (...) {
      message = "알 수 없는 오류";
    }
    summary->setText("가져오기 실패: " + message);
    // The report was already reset in open_file, so after a failure no preview remains, only the
    // message in the summary.
    return;
  }
  if (value) present(*value);
}

}  // namespace velmora::excel_terms_ui
