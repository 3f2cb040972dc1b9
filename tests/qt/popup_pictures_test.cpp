// Pictures of the candidate popup (pharmacist edition, Korean rows, font
// steps 80, 100 and 130) and of the blank-filling dialog, for people to look at.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include "qt/desktop_modern_inline_phrase.h"
#include "qt/desktop_modern_style.h"
#include "qt/phrase_dialog.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"
#include "tests/qt/popup_fixture.h"

namespace velmora::testing {
namespace {

using PopupPictures = PopupFixture;

TEST_F(PopupPictures, PopupAtThreeFontSteps) {
  // Ignores the query, so the pictures don't depend on a data set. The rows mix a long name, a
  // personal phrase over several lines with a shortcut, an empty category and no category at all.
  lookup_rows = [](const std::string&, const Json&) {
    return inline_assist::LookupResult{
        {row("타이레놀정 500밀리그램(아세트아미노펜)", {{"category", "해열진통제"}}),
         row("타이레놀 8시간 이알서방정", {{"category", "해열진통제"}}),
         row("[약품명] 재고가 있어 바로 조제 가능합니다.\n복용 중 불편하면 연락 "
             "주세요.\n감사합니다.",
             {{"personal", true}, {"shortcut", "타이안내"}}),
         row("타이로신", {{"category", ""}}), row("타이트한 복약 일정 조정 필요")},
        {}};
  };
  for (int scale : {80, 100, 130}) {
    // Set before start(), so the new popup and engine begin at this scale.
    settings["popup_font_scale"] = scale;
    start();
    ASSERT_TRUE(shown());
    // Two presses put the highlight on the second row, as the first only makes the choice.
    press_down();
    press_down();
    const auto path = save_picture(*popup, "inline-popup-" + std::to_string(scale));
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Closing the engine hands the popup to deleteLater; deleting it now also drops that pending
    // event, so the next round starts without the old window.
    engine.reset();
    delete popup.data();
  }
}

TEST_F(PopupPictures, BlankFillingDialog) {
  start();
  auto target = std::make_shared<inline_assist::CaptureTarget>();
  target->hwnd = window;
  popup->open_phrase(*engine, target,
                     "[약품명]의 주문 가능 여부와 [입고일] 입고 예정일을 확인 부탁드립니다.\n"
                     "[약품명] 대체 가능 품목도 알려 주세요.");
  desktop_modern_inline::PhraseDialog* dialog = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<desktop_modern_inline::PhraseDialog*>(widget))
      if (found->winfo_exists()) dialog = found;
  ASSERT_NE(dialog, nullptr);
  auto* session = dialog->findChild<desktop_modern_inline::PhraseSession*>();
  // Filling just the first field shows the dialog partly completed.
  session->fields[0].second->setText("타이레놀정 500밀리그램");
  QCoreApplication::processEvents();
  const auto path = save_picture(*dialog, "phrase-dialog");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  // It fits its screen and its texts at every font step (the sheet is the
  // one the engine's step gives it).
  for (int scale : {100, 115, 130}) {
    dialog->setStyleSheet(QString::fromStdString(desktop_modern_style::scaled_style(scale)));
    // Comparing with an empty list, and not just its size, makes a failure print the violations
    // themselves.
    EXPECT_EQ(fit_violations(*dialog, dialog->screen()->availableGeometry()), QStringList())
        << scale;
  }
  // Closed before TearDown resets the engine it was opened with.
  dialog->destroy();
}

}  // namespace
}  // namespace velmora::testing
