// The sample workbook, the guide and the heading.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "excel/preview.h"
#include "excel/ui/excel_terms_ui.h"
#include "foundation/app_paths.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using desktop_modern::prompts::Kind;
using excel_terms_ui::ExcelTermsDialog;

// The asset as it is shipped, read anew at each call. Saved samples are compared with it byte for
// byte.
std::string sample_bytes() {
  return read_file(excel_terms_ui::assets() / "autocomplete-grouped-example.xlsx");
}

QString text_of(const fs::path& path) {
  return QString::fromStdString(path.string());
}

TEST_F(DialogTest, SampleIsSavedUnderTheChosenName) {
  ExcelTermsDialog& d = make_dialog();
  const QString summary = d.summary->text();
  // Cancelled: nothing changes.
  prompts.answer(QString());
  d.template_();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, Kind::save_file);
  EXPECT_EQ(prompts.asked[0].title, "샘플 엑셀 저장 · 기본 위치는 바탕화면");
  // The end of the suggested path alone is checked, since the folder before it depends on the
  // machine.
  EXPECT_TRUE(prompts.asked[0].text.endsWith("/벨모라_단어등록_샘플.xlsx"));
  EXPECT_EQ(prompts.asked[0].filter, "Excel (*.xlsx)");
  EXPECT_TRUE(d.saved_path->isHidden());
  EXPECT_TRUE(d.saved_folder->isHidden());
  EXPECT_EQ(d.summary->text(), summary);
  d.open_saved_folder();  // before any save: nothing, no prompt
  EXPECT_EQ(prompts.asked.size(), 1u);
  prompts.asked.clear();

  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"샘플", "샘플.xlsx"},
      {"upper.XLSX", "upper.XLSX"},
      {"old.xls", "old.xls.xlsx"},
  };
  // The ending is compared without regard to case, so "upper.XLSX" is kept as typed. Any other
  // name gets ".xlsx" appended and not exchanged: "old.xls" becomes "old.xls.xlsx", and no file
  // "old.xls" is written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    prompts.answer(text_of(work / fs::path(c.chosen)));
    d.template_();
    const fs::path written = work / fs::path(c.written);
    EXPECT_EQ(read_file(written), sample_bytes());
    // The dialog keeps the canonical path, which can differ from the path chosen when the
    // temporary folder is reached through a link. canonical() needs an existing file, so it is
    // called after the save.
    EXPECT_EQ(d.saved_file, fs::canonical(written).string());
    EXPECT_EQ(d.saved_path->text(), "저장 위치: " + text_of(fs::canonical(written)));
    EXPECT_FALSE(d.saved_path->isHidden());
    EXPECT_FALSE(d.saved_folder->isHidden());
    EXPECT_EQ(d.summary->text(),
              "샘플을 저장했습니다. 「등록용어」 시트의 E열에 자주 쓰는 단어만 적고 저장한 뒤 "
              "불러오세요.");
  }
  EXPECT_FALSE(fs::exists(work / "old.xls"));
  prompts.answer(true);
  d.saved_folder->click();
  EXPECT_EQ(prompts.asked.back().kind, Kind::open_url);
  // For an open_url prompt the recorded title holds the address. It is the folder of the saved
  // file, not the file itself.
  EXPECT_EQ(prompts.asked.back().title,
            QUrl::fromLocalFile(text_of(fs::canonical(work.path()))).toString());
}

// The save dialog asked about the name typed, not the one with ".xlsx"
// appended: that one is not replaced without asking.
TEST_F(DialogTest, AppendedNameOfAnExistingFileIsAskedAbout) {
  ExcelTermsDialog& d = make_dialog();
  write_file(work / "mine.xlsx", "the user's own workbook");
  // The answers are used in the order they are queued: the chosen name, the reply to the question
  // about replacing, then the second save dialog.
  prompts.answer(text_of(work / "mine"));
  prompts.answer(false);      // do not replace
  prompts.answer(QString());  // and then cancel the second save dialog
  d.template_();
  ASSERT_EQ(prompts.asked.size(), 3u);
  EXPECT_EQ(prompts.asked[1].kind, Kind::question);
  EXPECT_EQ(prompts.asked[2].kind, Kind::save_file);
  // After a refusal the save dialog comes back with the full name, ending included, so this time
  // it is the dialog that can ask about the existing file.
  EXPECT_EQ(prompts.asked[2].text, text_of(work / "mine.xlsx"));
  EXPECT_EQ(read_file(work / "mine.xlsx"), "the user's own workbook");
  EXPECT_TRUE(d.saved_path->isHidden());

  prompts.answer(text_of(work / "mine"));
  prompts.answer(true);
  d.template_();
  // The same choice with a yes goes through without a second save dialog and replaces the user's
  // workbook.
  EXPECT_EQ(read_file(work / "mine.xlsx"), sample_bytes());
}

TEST_F(DialogTest, CopyFailureIsShownAndNothingChanges) {
  ExcelTermsDialog& d = make_dialog();
  // The parent folder does not exist, so the copy fails after the name has been accepted. The
  // second answer closes the warning box.
  prompts.answer(text_of(work / "no-such-folder" / "x.xlsx"));
  prompts.answer(QVariant());
  d.template_();
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[1].kind, Kind::warning);
  EXPECT_EQ(prompts.asked[1].title, "엑셀 목록");
  EXPECT_TRUE(d.saved_path->isHidden());
  // The saved file stays unset, so the folder button has nothing to open after a failed save.
  EXPECT_FALSE(d.saved_file);
}

TEST_F(DialogTest, GuideSavesTheSampleWhileOpen) {
  ExcelTermsDialog& d = make_dialog();
  bool seen = false;
  // Queued before show_guide(), which returns when the guide is closed. The lambda runs inside the
  // guide's event loop and has to close it at the end, or the test would hang.
  QTimer::singleShot(0, [&] {
    auto* guide = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(guide, nullptr);
    seen = true;
    EXPECT_EQ(guide->windowTitle(), "E열에 단어만 적으세요");
    // 1040 x 720 where the screen and the import dialog leave room.
    const QRect area = d.screen()->availableGeometry();
    // The guide is also bounded by the import dialog beneath it: if that is 700 high, the guide is
    // at most 700 high and not 720.
    EXPECT_EQ(guide->size(), QSize(std::min({1040, area.width() - 32, d.width()}),
                                   std::min({720, area.height() - 48, d.height()})));
    save_picture(*guide, "excel_guide");
    QPushButton* download = nullptr;
    QPushButton* close = nullptr;
    for (QPushButton* button : guide->findChildren<QPushButton*>()) {
      if (button->text() == "샘플 엑셀 다운로드") download = button;
      if (button->text() == "닫기") close = button;
    }
    // Both buttons are used further down, so a changed label must stop the lambda here and not
    // lead to a null pointer.
    ASSERT_TRUE(download && close);
    EXPECT_EQ(download->objectName(), "registerTerms");
    // The steps name the register button by its label, whatever its colour.
    QStringList texts;
    for (QLabel* each : guide->findChildren<QLabel*>())
      texts << each->text();
    EXPECT_TRUE(texts.join("\n").contains("「선택한 ○개 등록」 버튼"));
    EXPECT_FALSE(texts.join("\n").contains("파란색"));
    // Enter downloads the sample, the guide's main action.
    EXPECT_TRUE(download->isDefault());
    // The answer has to be waiting before Enter is pressed, because the key press runs the save to
    // its end before it returns.
    prompts.answer(text_of(work / "guide.xlsx"));
    QTest::keyClick(guide, Qt::Key_Return);
    close->click();
  });
  d.show_guide();
  EXPECT_TRUE(seen);
  EXPECT_EQ(read_file(work / "guide.xlsx"), sample_bytes());
  // The guide saves through the import dialog, so the saved path appears there and is still shown
  // after the guide has closed.
  EXPECT_FALSE(d.saved_path->isHidden());
}

TEST(ExcelGuideTest, HeadingInTheEditionsColour) {
  // The label is made without a parent and belongs to the caller, hence the unique_ptr.
  std::unique_ptr<QLabel> heading(excel_terms_ui::example_heading());
  EXPECT_EQ(heading->text(),
            "E열에 단어만 적으면 됩니다!\n다른 칸은 비워도 자동완성에 등록됩니다.");
  EXPECT_TRUE(heading->wordWrap());
  EXPECT_TRUE(heading->styleSheet().contains("color:#087f6d;"));
}

TEST(ExcelGuideTest, PictureIsScaledOrEmptyWhenMissing) {
  app_paths::set_root_for_testing(VELMORA_PROGRAM_FOLDER);
  std::unique_ptr<QLabel> picture(excel_terms_ui::example_picture(480));
  EXPECT_EQ(picture->pixmap().width(), 480);
  // Describes the picture in words for screen readers, which cannot read the text inside an image.
  EXPECT_EQ(picture->accessibleName(),
            "노란색 E열 하위코드명칭에만 단어를 적은 예시. A부터 D열은 비어 있습니다.");
  TempDir empty;
  // With the root in an empty folder the picture file cannot be found. The function still returns
  // a label, with a null pixmap, so a missing asset does not keep the dialog from opening.
  app_paths::set_root_for_testing(empty.path());
  std::unique_ptr<QLabel> missing(excel_terms_ui::example_picture());
  EXPECT_TRUE(missing->pixmap().isNull());
}

// The shipped workbooks: the template gives no entries, the sample gives
// its words from column E.
TEST(ExcelAssetsTest, GeneratedWorkbooksPreviewAsTheGuideSays) {
  app_paths::set_root_for_testing(VELMORA_PROGRAM_FOLDER);
  const Json template_report =
      excel_terms::preview(excel_terms_ui::assets() / "autocomplete-import-template.xlsx");
  EXPECT_TRUE(template_report["entries"].empty());
  const Json sample =
      excel_terms::preview(excel_terms_ui::assets() / "autocomplete-grouped-example.xlsx");
  // An ASSERT, because the lines below index into the entries.
  ASSERT_EQ(sample["entries"].size(), 10u);
  EXPECT_EQ(sample["entries"][0]["display"], "아세트아미노펜정 500mg");
  EXPECT_EQ(sample["entries"][0]["row"], 2);
  for (const Json& entry : sample["entries"]) {
    // No entry may carry a message: a user trying the sample should find nothing to review and
    // each of the ten words ready to register.
    EXPECT_TRUE(entry["errors"].empty());
    EXPECT_TRUE(entry["warnings"].empty());
  }
}

}  // namespace
}  // namespace velmora::testing
