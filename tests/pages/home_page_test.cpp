// The home card: its texts right after building, what refresh writes for
// each mode, switch state, accept key and word source, the two buttons, and
// the card over the real main window and controller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "foundation/errors.h"
#include "pages/desktop_modern_home_page.h"
#include "qt/desktop_modern_style.h"
#include "tests/qt/picture.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_window.h"

namespace velmora::testing {
namespace {

using desktop_modern::HomePage;

// Sets a home card into a fake window over a fake controller. The card is not refreshed here, so a
// test that needs its texts calls refresh itself.
class HomePageTest : public ::testing::Test {
 protected:
  HomePageTest()
      : controller(fresh_settings(), folder / "desktop-settings.json"),
        window(controller, folder / "pharmacy-workspace.json") {
    window.settings_page()->hide();
    window.phrases_page()->hide();
    page = new HomePage(window);
    // From here on the window owns the page through the layout and deletes it.
    window.layout()->addWidget(page);
  }

  // The settings record with changes.
  void set(const Json& changes) {
    // Works on a copy and merges the changes into it: keys that are not named keep their values
    // from the current record, and the controller gets a complete record back.
    Json settings = controller.settings();
    settings.update(changes);
    controller.adopt_settings(settings);
  }

  // Built from top to bottom and destroyed in reverse: the folder must exist before the controller
  // and the window receive their paths in it, and must outlast them both.
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  HomePage* page;
};

// The constructor sets names, alignment and the card's title, but the texts that depend on the
// settings stay empty until the first refresh. It must not ask the controller or the window for
// anything either.
TEST_F(HomePageTest, BuiltWithOnlyTheCardTitle) {
  EXPECT_TRUE(page->title->isHidden());
  EXPECT_TRUE(page->subtitle->isHidden());
  EXPECT_EQ(page->hero_title->text(), "자동완성");
  EXPECT_EQ(page->hero_title->objectName(), "title");
  EXPECT_TRUE(page->hero_title->wordWrap());
  for (const QString& text : {page->enable->text(), page->shortcut->text(), page->key_help->text(),
                              page->source_choice->text()})
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  EXPECT_EQ(page->enable->objectName(), "primary");
  EXPECT_EQ(page->source_choice->objectName(), "quiet");
  EXPECT_EQ(page->source_choice->accessibleName(), "자동완성 자료 선택 변경");
  EXPECT_EQ(page->shortcut->alignment(), Qt::AlignCenter);
  EXPECT_EQ(page->key_help->objectName(), "muted");
  EXPECT_EQ(page->hero_title->parentWidget()->objectName(), "hero");
  EXPECT_EQ(page->hero_title->parentWidget()->maximumWidth(), 540);
  EXPECT_TRUE(controller.invoked.empty());
  EXPECT_TRUE(window.navigations.empty());
}

TEST_F(HomePageTest, RefreshDescribesModeSwitchAcceptKeyAndSource) {
  struct Case {
    Json changes;
    bool on;
    QString title, button, shortcut, help, source;
  };
  // The hotkey shown depends on the role: pharmacy_hotkey for the pharmacist, hotkey for the
  // physician. The first two rows set both keys to different values, so reading the wrong one is
  // noticed. The last row names only the role and the accept key, and expects the fresh hotkey and
  // word source for the rest.
  const Case cases[] = {
      {{{"role", "pharmacist"},
        {"pharmacy_hotkey", "Alt+Space"},
        {"hotkey", "Ctrl+Space"},
        {"accept_key", "selected-enter"},
        {"autocomplete_source", "both"}},
       true,
       "자동완성 켜짐",
       "자동완성 끄기",
       "Alt+Space · 켜기 / 끄기",
       "↑ ↓로 고른 뒤 Enter     Esc 닫기",
       "기본 단어 + 내 엑셀 · 변경"},
      {{{"role", "physician"},
        {"pharmacy_hotkey", "Alt+Space"},
        {"hotkey", "Ctrl+Shift+K"},
        {"accept_key", "enter"},
        {"autocomplete_source", "builtin"}},
       false,
       "자동완성 꺼짐",
       "자동완성 켜기",
       "Ctrl+Shift+K · 켜기 / 끄기",
       "Enter로 확정     Esc 닫기",
       "기본 단어만 · 변경"},
      {{{"role", "pharmacist"},
        {"pharmacy_hotkey", "Ctrl+Alt+F9"},
        {"accept_key", "tab-enter"},
        {"autocomplete_source", "excel"}},
       false,
       "자동완성 꺼짐",
       "자동완성 켜기",
       "Ctrl+Alt+F9 · 켜기 / 끄기",
       "Tab / Enter로 확정     Esc 닫기",
       "내 엑셀만 · 변경"},
      {{{"role", "pharmacist"}, {"accept_key", "click"}},
       true,
       "자동완성 켜짐",
       "자동완성 끄기",
       "Alt+Space · 켜기 / 끄기",
       "마우스로 후보 클릭     Esc 닫기",
       "기본 단어 + 내 엑셀 · 변경"},
  };
  // Kept so that each row can start from the same record.
  const Json fresh = controller.settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes.dump());
    // Without this step the changes would pile up: the last row would still show Ctrl+Alt+F9 and
    // the Excel source from the row before it.
    controller.adopt_settings(fresh);
    set(c.changes);
    // The switch state belongs to the fake controller and not to the settings record, so it is set
    // separately and before refresh reads it.
    controller.enabled = c.on;
    page->refresh();
    EXPECT_EQ(page->hero_title->text(), c.title);
    EXPECT_EQ(page->enable->text(), c.button);
    EXPECT_EQ(page->shortcut->text(), c.shortcut);
    EXPECT_EQ(page->key_help->text(), c.help);
    EXPECT_EQ(page->source_choice->text(), c.source);
  }
}

// A record without the key must not make refresh fail. The expected help line is the one that
// selected-enter gives in the table above.
TEST_F(HomePageTest, AMissingAcceptKeyReadsAsTheDefault) {
  Json settings = controller.settings();
  settings.erase("accept_key");
  controller.adopt_settings(settings);
  page->refresh();
  EXPECT_EQ(page->key_help->text(), "↑ ↓로 고른 뒤 Enter     Esc 닫기");
}

TEST_F(HomePageTest, AnUnknownWordSourceFailsBeforeAnyTextChanges) {
  // Gives the card a complete set of texts first, so that there is something to compare with after
  // the refusal.
  page->refresh();
  const QString before = page->shortcut->text();
  set({{"autocomplete_source", "web"}, {"pharmacy_hotkey", "Ctrl+F1"}, {"role", "pharmacist"}});
  // The switch and the hotkey change along with the bad source. If refresh wrote a label before
  // checking the source, the title would read as on or the shortcut as Ctrl+F1.
  controller.enabled = true;
  try {
    page->refresh();
    // Reached only when nothing was thrown; FAIL also leaves the test at once.
    FAIL() << "refresh accepted an unknown word source";
  } catch (const ValueError& refusal) {
    EXPECT_STREQ(refusal.what(), "자동완성에 사용할 자료를 선택하세요.");
  }
  // Both labels must still describe the state before the change, although the controller is now
  // switched on.
  EXPECT_EQ(page->shortcut->text(), before);
  EXPECT_EQ(page->hero_title->text(), "자동완성 꺼짐");
}

TEST_F(HomePageTest, TheButtonsAskTheControllerAndTheWindow) {
  page->refresh();
  page->enable->click();
  // Must hold before the first entry is read below.
  ASSERT_EQ(controller.invoked.size(), 1u);
  // The current mode (no role), the window stays open, the same key toggles.
  EXPECT_EQ(controller.invoked[0], std::make_tuple(std::string(), false, true));
  // The page does not refresh itself.
  controller.enabled = true;
  EXPECT_EQ(page->hero_title->text(), "자동완성 꺼짐");
  // Changing the word source is left to the settings page; the button only navigates there.
  page->source_choice->click();
  EXPECT_EQ(window.navigations, std::vector<std::string>{"settings"});
}

// The card over the program's own window and controller: the switch saves
// the settings, reports in the feedback line, and refresh shows the new state.
TEST(HomePageInTheMainWindow, TheSwitchGoesThroughTheRealController) {
  TempDir folder;
  // Declared before the controller and the window, so it is in place for as long as they exist.
  ScriptedPrompts prompts;
  desktop_modern::Controller controller(
      desktop_modern::Controller::Options{true, folder / "settings.json", {}, {}});
  desktop_modern::ModernWindow window(
      controller, pharmacy_workflow::Preferences(folder / "pharmacy-workspace.json"));
  auto* page = new HomePage(window);
  window.stack->addWidget(page);
  // A stack shows one page at a time, so the card has to be made the current one.
  window.stack->setCurrentWidget(page);
  page->refresh();
  EXPECT_EQ(page->hero_title->text(), "자동완성 꺼짐");
  page->enable->click();
  EXPECT_TRUE(controller.autocomplete_enabled());
  EXPECT_EQ(window.message->text(), "약사용 자동완성을 켰습니다.");
  // Reads the file itself, which shows that the switch was saved and not just changed in memory.
  EXPECT_EQ(json::parse(read_file(folder / "settings.json"))["enabled"], true);
  // The click does not rewrite the card, so the new state appears only after this call.
  page->refresh();
  EXPECT_EQ(page->hero_title->text(), "자동완성 켜짐");
  EXPECT_EQ(page->enable->text(), "자동완성 끄기");
  page->source_choice->click();
  EXPECT_EQ(window.current, "settings");
}

TEST_F(HomePageTest, PicturesAtTheNormalAndTheCompactSize) {
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  // Set before refresh so that the pictures show the card in its switched-on state.
  controller.enabled = true;
  page->refresh();
  for (const auto& [size, name] : {std::pair{QSize(1200, 820), "home-page-normal"},
                                   std::pair{QSize(1000, 700), "home-page-compact"}}) {
    window.resize(size);
    window.show();
    // The height checked below is only final once the window has been shown and laid out at this
    // size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(60);
    // At least 64 high under the program's style sheet.
    EXPECT_GE(page->enable->height(), 64);
    save_picture(window, name);
  }
}

}  // namespace
}  // namespace velmora::testing
