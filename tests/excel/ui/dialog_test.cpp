// The import dialog's construction, workbook opening, preview and review.
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "excel/term_store.h"
#include "excel/ui/excel_terms_ui.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

using excel_terms_ui::ExcelTermsDialog;

// One character over the limit of 100 that the refusal message names, so the row holding it is
// refused for its length.
const std::string LONG_NAME(101, 'x');

// Two plain rows, two with warnings, one error, one without a name.
Rows mixed_rows() {
  return prescription_rows({
      {"G1", "감기 처방", "처방", "A01", "아세트아미노펜정 500mg"},
      {"", "", "", "A02", "이부프로펜정 ( )"},
      {"", "", "", "A03", LONG_NAME},
      {"", "", "", "A04", ""},
      {"", "", "", "A05", "세티리진정 0매"},
      {"", "", "", "A06", "판토프라졸정 40mg"},
  });
}

TEST_F(DialogTest, BuiltWithNothingToRegister) {
  ExcelTermsDialog& d = make_dialog();
  EXPECT_EQ(d.windowTitle(), "엑셀에서 자동완성 용어 등록");
  EXPECT_EQ(d.role, "pharmacist");
  // The two buttons share one object name, so the single stylesheet rule checked below colours
  // both.
  EXPECT_EQ(d.import_button->objectName(), "registerTerms");
  EXPECT_EQ(d.save_button->objectName(), "registerTerms");
  // The dialog is not shown in this test, so isVisible would be false for its children whatever
  // their state. isHidden tells which of them the dialog itself has hidden.
  EXPECT_TRUE(d.manage_panel->isHidden());
  EXPECT_TRUE(d.table->isHidden());
  EXPECT_FALSE(d.example_panel->isHidden());
  for (QWidget* control : d.preview_controls)
    EXPECT_TRUE(control->isHidden());
  EXPECT_EQ(d.selection_label->text(), "선택한 항목 0개 / 등록 가능한 항목 0개");
  EXPECT_FALSE(d.select_all_checkbox->isEnabled());
  EXPECT_FALSE(d.all_button->isEnabled());
  EXPECT_FALSE(d.clear_button->isEnabled());
  EXPECT_EQ(d.save_button->text(), "선택한 0개 등록");
  EXPECT_FALSE(d.save_button->isEnabled());
  EXPECT_EQ(d.review_button->text(), "확인 필요한 항목 (0개)");
  EXPECT_FALSE(d.review_button->isEnabled());
  // The table as laid out.
  EXPECT_EQ(d.table->columnCount(), 7);
  EXPECT_EQ(d.table->horizontalHeaderItem(6)->text(), "확인할 내용");
  EXPECT_EQ(d.table->columnWidth(5), 240);
  EXPECT_EQ(d.table->verticalHeader()->defaultSectionSize(), 44);
  EXPECT_TRUE(d.table->verticalHeader()->isHidden());
  // The pharmacist's green replaces the blue of the register buttons.
  EXPECT_TRUE(d.styleSheet().contains("QPushButton#registerTerms { background: #087f6d;"));
  EXPECT_FALSE(d.styleSheet().contains("#185bb5"));
  EXPECT_EQ(excel_terms_ui::dialog_style("physician").contains("background: #185bb5;"), true);
  // Building the dialog also reads the registered lists, and a failure there would raise a warning
  // box. No prompt means that this reading went through.
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(DialogTest, OpenPresentsTheRowsAndCounts) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("처방 약속 목록.xlsx", mixed_rows()));
  ASSERT_TRUE(d.report);
  EXPECT_EQ(prompts.asked[0].title, "자동완성 엑셀 선택");
  EXPECT_EQ(prompts.asked[0].filter, "Excel (*.xls *.xlsx)");
  EXPECT_EQ(d.list_name, "처방 약속 목록");
  EXPECT_FALSE(d.replace_id);
  EXPECT_TRUE(d.example_panel->isHidden());
  EXPECT_FALSE(d.table->isHidden());
  ASSERT_EQ(d.table->rowCount(), 6);
  // The counts split the six rows: 0, 1, 4 and 5 can be registered, 3 has no name and 2 is
  // refused, so 4 + 1 + 1 = 6. The two rows with warnings, 1 and 4, are part of the four.
  EXPECT_EQ(d.summary->text(),
            "총 6행 · 등록 가능 4개 · 빈 이름 1개는 자동으로 건너뜁니다. · 등록 불가 1개\n"
            "등록 가능한 항목은 모두 선택했습니다. 원문 확인 2개도 그대로 등록할 수 있습니다.");

  // One row of each kind. A warning changes the colour but leaves the row ticked, whereas an empty
  // name keeps the plain colour and still cannot be ticked: it is skipped, not reported as an
  // error.
  struct Expected {
    int row;
    const char* status;
    const char* colour;
    Qt::CheckState tick;
    bool tickable;
  } expected[] = {
      {0, "등록 가능", "#21315e", Qt::Checked, true},
      {1, "확인 필요: 원문에 빈 괄호·0매가 있습니다. 그대로 등록됩니다", "#855000", Qt::Checked,
       true},
      {2, "등록 불가: 입력될 이름은 한 줄 100자 이하여야 합니다", "#a12622", Qt::Unchecked, false},
      {3, "빈 이름 — 자동으로 건너뜀", "#21315e", Qt::Unchecked, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(d.table->item(e.row, 6)->text(), e.status);
    EXPECT_EQ(d.table->item(e.row, 6)->toolTip(), e.status);
    EXPECT_EQ(d.table->item(e.row, 6)->foreground().color(), QColor(e.colour));
    EXPECT_EQ(d.table->item(e.row, 0)->checkState(), e.tick);
    // A row that cannot be registered has no item flags at all, so the user cannot tick it by hand
    // either.
    EXPECT_EQ(d.table->item(e.row, 0)->flags() == Qt::NoItemFlags, !e.tickable);
  }
  EXPECT_EQ(d.table->item(0, 1)->text(), "2");
  EXPECT_EQ(d.table->item(0, 2)->text(), "감기 처방");
  // The group cell of this row is blank in the workbook; the preview carries the name down from
  // the row above.
  EXPECT_EQ(d.table->item(1, 2)->text(), "감기 처방");
  EXPECT_EQ(d.table->item(0, 4)->text(), "A01");
  EXPECT_EQ(d.table->item(2, 0)->toolTip(),
            "등록할 수 없습니다. 오른쪽 내용을 확인하고 엑셀을 수정하세요.");
  EXPECT_EQ(d.table->item(3, 0)->toolTip(),
            "입력할 이름이 없는 행입니다. 나머지 항목은 그대로 등록할 수 있습니다.");
  EXPECT_EQ(d.table->item(0, 0)->toolTip(), "체크하면 이 항목을 등록합니다.");
  EXPECT_EQ(d.selection_label->text(),
            "선택한 항목 4개 / 등록 가능한 항목 4개 · 내용 확인 필요 2개 포함");
  // Rows 2 and 3 are unticked, yet the header is fully checked, because it compares the ticks with
  // the registrable rows alone.
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::Checked);
  EXPECT_EQ(d.save_button->text(), "선택한 4개 등록");
  EXPECT_TRUE(d.save_button->isEnabled());
  save_picture(d, "excel_import_preview");
}

TEST_F(DialogTest, ReviewCycleStepsThroughRowsWithMessages) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("review.xlsx", mixed_rows()));
  // Warnings and errors are both stepped through. Row 3 is left out, since a row without a name is
  // skipped and needs no decision.
  EXPECT_EQ(d.review_rows, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(d.review_button->text(), "확인 필요한 항목 (3개)");
  EXPECT_TRUE(d.review_button->isEnabled());
  // There are three rows to visit, so the fourth press wraps round to the first of them.
  const int rows[] = {1, 2, 4, 1};
  const char* captions[] = {"1/3", "2/3", "3/3", "1/3"};
  for (int press = 0; press < 4; ++press) {
    d.review_button->click();
    EXPECT_EQ(d.table->currentRow(), rows[press]);
    EXPECT_EQ(d.table->currentColumn(), 6);
    EXPECT_EQ(d.review_button->text(),
              QString("확인 필요한 항목 (%1) → 다음").arg(captions[press]));
  }
  EXPECT_FALSE(d.review_detail->isHidden());
  EXPECT_EQ(d.review_detail->text(),
            "1 / 3번째 · 엑셀 3줄 · 이부프로펜정 ( )\n확인 필요: 원문에 빈 괄호·0매가 있습니다. "
            "그대로 등록됩니다");
  d.review_button->click();
  EXPECT_TRUE(d.review_detail->text().startsWith("2 / 3번째 · 엑셀 4줄 · xxxxxxxx"));
  EXPECT_TRUE(d.review_detail->text().contains("\n등록 불가: 입력될 이름은"));
  save_picture(d, "excel_import_review");
  // A new reading returns to idle.
  prompts.answer(QString());
  d.open_file();
  // The position counts from zero and the fifth press left it on the second row, so 1 stands for
  // "2/3". A cancelled file choice must not reset it; -1 below is the idle state that a new
  // reading brings.
  EXPECT_EQ(d.review_position, 1);
  open(workbook("plain.xlsx", prescription_rows({{"", "", "", "", "암로디핀정 5mg"}})));
  EXPECT_EQ(d.review_position, -1);
  EXPECT_TRUE(d.review_detail->isHidden());
  EXPECT_EQ(d.review_button->text(), "확인 필요한 항목 (0개)");
  EXPECT_FALSE(d.review_button->isEnabled());
}

TEST_F(DialogTest, CancellingTheFileDialogChangesNothing) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("a.xlsx", mixed_rows()));
  // A fresh preview ticks the registrable rows again, so this one unticked row would reveal a
  // preview rebuilt by mistake. It also explains the 3 in the caption below: four registrable rows
  // less one.
  d.table->item(0, 0)->setCheckState(Qt::Unchecked);
  const QString summary = d.summary->text();
  prompts.answer(QString());
  d.import_button->click();
  EXPECT_EQ(d.summary->text(), summary);
  EXPECT_EQ(d.table->rowCount(), 6);
  EXPECT_EQ(d.table->item(0, 0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(d.import_button->isEnabled());
  EXPECT_EQ(d.save_button->text(), "선택한 3개 등록");
  EXPECT_TRUE(d.save_button->isEnabled());
  EXPECT_TRUE(d.report);
}

TEST_F(DialogTest, FailedReadingShowsInTheSummaryAsPlainText) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("first.xlsx", mixed_rows()));
  const std::filesystem::path bad = work / "<b>굵게</b>.xlsx";
  write_file(bad, "not a workbook");
  open(bad);
  // One Korean sentence: libzip's words are left to the log.
  EXPECT_EQ(d.summary->text(), "가져오기 실패: 엑셀 파일이 아니거나 손상되었습니다.");
  EXPECT_EQ(d.summary->textFormat(), Qt::PlainText);
  // The table stays in view but loses the six rows of the first workbook, and the report goes with
  // them. Otherwise the old rows could still be registered after a failed reading.
  EXPECT_FALSE(d.table->isHidden());
  EXPECT_EQ(d.table->rowCount(), 0);
  EXPECT_FALSE(d.report);
  EXPECT_FALSE(d.save_button->isEnabled());
  EXPECT_EQ(prompts.asked.size(), 2u);  // the two file choices, no box
}

TEST_F(DialogTest, LongFileNameGivesItsFirstEightyCharacters) {
  ExcelTermsDialog& d = make_dialog();
  // The limit counts characters, not bytes: this syllable takes three bytes in UTF-8, so cutting
  // at 80 bytes would keep 26 of them and split the next.
  std::string stem;
  for (int i = 0; i < 90; ++i)
    stem += "가";
  // No workbook is written under this name. The list name is taken from the chosen path before the
  // reading ends, so it can be checked although the reading fails.
  prompts.answer(QString::fromStdString((work / std::filesystem::path(stem + ".xlsx")).string()));
  d.open_file();
  std::string expected;
  for (int i = 0; i < 80; ++i)
    expected += "가";
  EXPECT_EQ(d.list_name, expected);
  // The import button comes back when the reading is over. Waiting for it keeps the reading from
  // running on into the fixture's destruction.
  EXPECT_TRUE(until([&] { return d.import_button->isEnabled(); }));
}

// Closing the dialog, or destroying it, while a reading runs: nothing
// appears later, and nothing reaches a dialog that is gone.
TEST_F(DialogTest, ClosingWhileReadingShowsNothingLater) {
  const std::filesystem::path path = workbook("slow.xlsx", mixed_rows());
  ExcelTermsDialog& d = make_dialog();
  prompts.answer(QString::fromStdString(path.string()));
  // Called directly and not through open(), which would wait for the result. The reading is still
  // under way when the dialog is rejected.
  d.open_file();
  d.reject();
  EXPECT_TRUE(d.closed);
  EXPECT_TRUE(until([&] { return window->pool->empty(); }));
  // The pool is empty, so the reading has ended, yet the dialog still shows its waiting text. The
  // import button below stays disabled for the same reason: a closed dialog does not take the
  // result.
  EXPECT_EQ(d.summary->text(), "파일을 읽고 있습니다. 잠시 기다려 주세요.");
  EXPECT_TRUE(d.table->isHidden());
  EXPECT_FALSE(d.report);
  EXPECT_FALSE(d.import_button->isEnabled());

  // This destroys the first dialog, so d must not be used from here on; the rest goes through the
  // fixture's pointer.
  make_dialog();
  prompts.answer(QString::fromStdString(path.string()));
  dialog->open_file();
  dialog.reset();
  EXPECT_TRUE(until([&] { return window->pool->empty(); }));
  EXPECT_EQ(prompts.asked.size(), 2u);
}

TEST_F(DialogTest, PicturesOfTheEmptyDialog) {
  ExcelTermsDialog& d = make_dialog();
  d.toggle_management();
  save_picture(d, "excel_import_start");
}

// The real warning box: a file name with markup shows as it is written.
TEST_F(DialogTest, WarningBoxShowsTextAsPlainText) {
  ExcelTermsDialog& d = make_dialog();
  // Taking the scripted hook out lets error() open a real message box. The hook is kept and put
  // back below, since the fixture's prompts depend on it.
  auto scripted = desktop_modern::prompts::set_hook({});
  bool seen = false;
  // Must be queued before error(), which blocks in the box's own event loop. The timer fires
  // inside that loop, and accept() ends it.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->windowTitle(), "엑셀 목록");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "<b>목록.xlsx</b>를 읽지 못했습니다.");
    box->accept();
  });
  d.error(QString("<b>목록.xlsx</b>를 읽지 못했습니다."));
  desktop_modern::prompts::set_hook(std::move(scripted));
  // Without this flag the test would pass even if the lambda had not run or had left at its
  // ASSERT, which returns from the lambda alone.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(d.closed);
}

// Both pages' Excel buttons open a new dialog, modal over the main window.
TEST_F(DialogTest, PagesExcelButtonsOpenTheDialog) {
  excel_terms_ui::install();
  int opened = 0;
  // A click on an Excel button does not return until the modal dialog is closed, so the closing
  // has to be queued before each click.
  auto close_when_shown = [&] {
    QTimer::singleShot(0, [&] {
      auto* shown = dynamic_cast<ExcelTermsDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->parentWidget(), window.get());
      ++opened;
      shown->reject();
    });
  };
  close_when_shown();
  window->phrases_page()->excel_button->click();
  window->navigate("settings");
  QPushButton* settings_button = nullptr;
  for (QPushButton* button : window->settings_page()->findChildren<QPushButton*>())
    if (button->text() == "엑셀 등록·관리") settings_button = button;
  ASSERT_NE(settings_button, nullptr);
  close_when_shown();
  settings_button->click();
  EXPECT_EQ(opened, 2);
}

// Opening, the focus is on "엑셀 파일 불러오기" and Enter opens a workbook;
// with a preview Enter registers it, wherever the focus is but on a button.
TEST_F(DialogTest, EnterDoesTheStepAtHand) {
  ExcelTermsDialog& d = make_dialog();
  d.show();
  // Focus and the default button depend on a window that is on screen and active, so the dialog is
  // really shown here.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QApplication::setActiveWindow(&d);
  EXPECT_EQ(d.focusWidget(), d.import_button);
  EXPECT_TRUE(d.import_button->isDefault());
  prompts.answer(QString());
  QTest::keyClick(d.focusWidget(), Qt::Key_Return);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].title, "자동완성 엑셀 선택");

  open(workbook("처방 약속 목록.xlsx", mixed_rows()));
  EXPECT_TRUE(d.save_button->isDefault());
  // The table has the focus, not a button, so Enter has to reach the default button, which the
  // preview has moved to registering.
  d.table->setFocus();
  QTest::keyClick(d.table, Qt::Key_Return);
  EXPECT_TRUE(d.saved);
  EXPECT_TRUE(d.summary->text().contains("등록 완료"));
  EXPECT_TRUE(d.import_button->isDefault()) << "nothing left to register";
}

// The dialog asks for 1120 x 850 and gets what the screen and window allow.
TEST_F(DialogTest, SizedToTheScreen) {
  window->resize(1366, 700);
  ExcelTermsDialog& d = make_dialog();
  const QRect area = window->screen()->availableGeometry();
  // The smallest of three bounds wins on each side: the wished size, the screen less a margin, and
  // the main window. With 1920 x 1080 available, the width is min(1120, 1888, 1366) = 1120 and the
  // height min(850, 1032, 700) = 700.
  EXPECT_EQ(d.size(), QSize(std::min({1120, area.width() - 32, 1366}),
                            std::min({850, area.height() - 48, 700})));
}

}  // namespace
}  // namespace velmora::testing
