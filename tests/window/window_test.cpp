/*
 * Drives a real window and controller through clicks, key events and direct calls, then reads back
 * the widgets, the settings file and the questions the program asked. Each test calls make()
 * itself, which builds the controller on a temporary folder and the window on the controller.
 * Answers are scripted before the action that raises the question, and prompts.asked keeps what
 * was shown, so its count also proves that nothing was asked. Geometry is checked on a shown
 * window, because layouts settle only through the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "foundation/app_paths.h"
#include "foundation/json.h"
#include "foundation/release_info.h"
#include "qt/desktop_modern_style.h"
#include "settings/desktop_settings.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_window.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_modern {
namespace {

const QString REFUSED_LOAD =
    "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 복구를 "
    "요청하세요.";

class ModernWindowTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder / "settings.json"; }
  // Left to the test rather than done in the constructor, so that a settings file can be put in
  // place before it is loaded. Call it once: a second call would destroy the first controller
  // while the first window, built on it, still exists.
  void make() {
    controller = std::make_unique<Controller>(Controller::Options{true, file(), {}, {}});
    window = std::make_unique<ModernWindow>(
        *controller, pharmacy_workflow::Preferences(folder / "pharmacy-workspace.json"));
  }
  // A resize is only a request until the window system and the event loop have dealt with it. The
  // macro keeps events running until the size matches, so callers look at widgets after the change
  // and not before.
  void size(int width, int height) {
    window->resize(width, height);
    QTRY_COMPARE(window->size(), QSize(width, height));
  }
  Json stored() { return json::parse(testing::read_file(file())); }

  // Members are destroyed in reverse order of declaration: the window goes before the controller
  // it was built on, and the folder goes last, after everything that may still use its files. Keep
  // that order when adding a member.
  testing::TempDir folder;
  testing::ScriptedPrompts prompts;
  std::unique_ptr<Controller> controller;
  std::unique_ptr<ModernWindow> window;
};

TEST_F(ModernWindowTest, BuiltForThisEdition) {
  make();
  EXPECT_EQ(window->windowTitle(), "벨모라 약사용");
  EXPECT_EQ(controller->window(), window.get());
  EXPECT_EQ(window->current, "phrases");
  ASSERT_EQ(window->stack->count(), 2);
  EXPECT_EQ(window->stack->widget(0), window->phrases_page());
  EXPECT_EQ(window->stack->widget(1), window->settings_page());
  EXPECT_TRUE(window->history.empty());
  EXPECT_FALSE(window->back->isEnabled());
  EXPECT_TRUE(window->nav["phrases"]->isChecked());
  EXPECT_FALSE(window->nav["settings"]->isChecked());
  ASSERT_EQ(window->roles.size(), 1u);
  EXPECT_TRUE(window->roles["pharmacist"]->isHidden());
  EXPECT_TRUE(window->roles["pharmacist"]->isChecked());
  EXPECT_EQ(window->roles["pharmacist"]->toolTip(),
            "Alt+Space로 전환·켜기 / 같은 키를 다시 누르면 끄기");
  EXPECT_EQ(window->font_choice->currentData().toInt(), 100);
  EXPECT_EQ(window->font_choice->itemText(0), "글씨 1단계");
  EXPECT_EQ(window->pump->interval(), 200);
  EXPECT_FALSE(window->jobs_timer->isActive());
  EXPECT_TRUE(window->message->isHidden());
}

// The program folder ships both editions' icons (made from the logos at build
// time) and the logos themselves; the window shows this edition's.
TEST_F(ModernWindowTest, TheBrandIconsAreShipped) {
  for (const char* role : {"pharmacist", "physician"}) {
    const auto icon = app_paths::root() / "assets" / release_info::icon_name_for(role);
    QIcon loaded(QString::fromStdString(icon.string()));
    EXPECT_TRUE(loaded.availableSizes().contains(QSize(16, 16))) << icon;
    EXPECT_TRUE(loaded.availableSizes().contains(QSize(256, 256))) << icon;
    auto logo = icon;
    EXPECT_TRUE(std::filesystem::is_regular_file(logo.replace_extension(".svg"))) << logo;
  }
  make();
  EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(ModernWindowTest, NavigationAndTheWebKeys) {
  make();
  window->navigate("settings");
  window->navigate("settings");
  EXPECT_EQ(window->history, std::vector<std::string>{"phrases"});
  EXPECT_TRUE(window->back->isEnabled());
  window->navigate("home");
  window->navigate("settings");
  // Entries hold the page that was left: phrases from the first move, then one for each of the two
  // moves just made. Three steps back therefore use up the history, and the fourth must be
  // harmless and stay on phrases.
  EXPECT_EQ(window->history.size(), 3u);
  window->go_back();
  window->go_back();
  window->go_back();
  EXPECT_EQ(window->current, "phrases");
  EXPECT_FALSE(window->back->isEnabled());
  window->go_back();
  EXPECT_EQ(window->current, "phrases");

  // One answer for each of the three calls below. All of them lead to the same product search on
  // the website, so the current page and the history stay as they were.
  for (int round = 0; round < 3; ++round)
    prompts.answer(true);
  window->navigate("search");
  window->navigate("terms");
  window->focus_search();
  ASSERT_EQ(prompts.asked.size(), 3u);
  for (const auto& asked : prompts.asked)
    EXPECT_EQ(asked.title, site_address() + "search.html?mode=products");
  EXPECT_EQ(window->current, "phrases");
  EXPECT_TRUE(window->history.empty());
  EXPECT_TRUE(window->message->isHidden());
}

// "벨모라 사이트" and the other links say so when no browser opened them.
TEST_F(ModernWindowTest, ALinkNoBrowserOpenedSaysSo) {
  make();
  const std::function<void()> links[] = {
      [&] { window->website_button->click(); }, [&] { window->supply_query("타이레놀"); },
      [&] { window->open_url("https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=1"); }};
  for (const auto& open : links) {
    // Hidden before each round, otherwise the sentence left by the previous link would satisfy the
    // check for this one.
    window->message->hide();
    prompts.answer(false);
    open();
    EXPECT_FALSE(window->message->isHidden());
    EXPECT_EQ(window->message->text(), BROWSER_FAILED);
  }
  EXPECT_EQ(prompts.asked.size(), 3u);
}

// Only the drug database's official pages open; anything else shows the
// check's sentence and reaches no browser.
TEST_F(ModernWindowTest, OpenUrlOpensOnlyOfficialPages) {
  make();
  // The addresses fail in different ways: an unencrypted scheme, the official host as the mere
  // beginning of a longer one, an unaccepted path, a script, and nothing at all.
  for (const QString refused : {"http://nedrug.mfds.go.kr/pbp/CCBAF10",
                                "https://nedrug.mfds.go.kr.evil.example/pbp/CCBAF10",
                                "https://nedrug.mfds.go.kr/pbp/other", "javascript:alert(1)", ""}) {
    window->open_url(refused);
    EXPECT_EQ(window->message->text(), "공식 원문 주소를 확인하지 못했습니다.")
        << refused.toStdString();
    window->message->clear();
  }
  EXPECT_TRUE(prompts.asked.empty());

  const QString page = "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=200012345";
  prompts.answer(true);
  window->open_url(page);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].kind, desktop_modern::prompts::Kind::open_url);
  EXPECT_EQ(prompts.asked[0].title, page);
}

TEST_F(ModernWindowTest, EveryWidthAndHeightThreshold) {
  make();
  // At the smallest step every arrangement's texts fit at its threshold, so
  // the widths alone decide.
  ASSERT_TRUE(window->set_font_scale(80));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // font and site say whether the font picker and the website button show; compact means the
  // two-line hide button, the short role name and the smaller spacing; columns is the settings
  // page's direction.
  struct Case {
    int width;
    bool font, site, compact;
    QString style;
    QBoxLayout::Direction columns;
  };
  const QString tight = "min-width:44px; padding:9px 10px;";
  // The widths come in pairs around each threshold, the last one below it and the first one on it:
  // 839/840, 999/1000, 1099/1100 and 1179/1180. At 1000, for example, the font picker appears
  // while the settings columns still stack; they go side by side at 1100.
  for (const Case& c : {Case{839, false, false, true, tight, QBoxLayout::TopToBottom},
                        Case{840, false, true, false, "min-width:80px;", QBoxLayout::TopToBottom},
                        Case{999, false, true, false, "min-width:80px;", QBoxLayout::TopToBottom},
                        Case{1000, true, true, false, "min-width:80px;", QBoxLayout::TopToBottom},
                        Case{1099, true, true, false, "min-width:80px;", QBoxLayout::TopToBottom},
                        Case{1100, true, true, false, "min-width:80px;", QBoxLayout::LeftToRight},
                        Case{1179, true, true, false, "min-width:80px;", QBoxLayout::LeftToRight},
                        Case{1180, true, true, false, "", QBoxLayout::LeftToRight}}) {
    size(c.width, 800);
    EXPECT_EQ(window->font_choice->isVisibleTo(window.get()), c.font) << c.width;
    EXPECT_EQ(window->website_button->isVisibleTo(window.get()), c.site) << c.width;
    EXPECT_EQ(window->hide_button->text(),
              c.compact ? "적용하고\n화면 숨기기" : "적용하고 화면 숨기기")
        << c.width;
    EXPECT_EQ(window->top_layout->spacing(), c.compact ? 6 : 10);
    EXPECT_EQ(window->top_layout->contentsMargins().left(), c.compact ? 8 : 16);
    EXPECT_EQ(window->roles["pharmacist"]->text(), c.compact ? "약사" : "약사용");
    EXPECT_EQ(window->roles["pharmacist"]->styleSheet(), c.style) << c.width;
    EXPECT_EQ(window->settings_page()->columns->direction(), c.columns) << c.width;
  }
  // Heights: the phrase editor's headings need 620; pages are compact below 780.
  size(1000, 619);
  EXPECT_TRUE(window->phrases_page()->editor_title->isHidden());
  size(1000, 620);
  EXPECT_FALSE(window->phrases_page()->editor_title->isHidden());
  // The last flag asks for the shorter wording, used below a width of 1180, so 1179 turns it on.
  // The window must agree with the function on both sides of that width; tick() is called by hand
  // so that the check depends on no timer.
  EXPECT_EQ(update_label("현재 버전 v1.0.6", false, 1179 < 1180), "현재 v1.0.6");
  size(1179, 779);
  window->tick();
  EXPECT_EQ(window->update->text(), "현재 v1.0.6");
  size(1180, 780);
  window->tick();
  EXPECT_EQ(window->update->text(), "현재 버전 v1.0.6");
  EXPECT_EQ(update_label("새 버전 v1.1.0", true, true), "새 버전\n다운로드");
  EXPECT_EQ(update_label("새 버전 v1.1.0", true, false), "새 버전 다운로드");
  EXPECT_EQ(update_label("업데이트 다시 시도", false, true), "다운로드 재시도");
}

// Where a larger step's texts need more than one row has, the buttons take
// their text on two lines and then the last controls move to a second row:
// the header keeps what its width allows and never cuts a text.
TEST_F(ModernWindowTest, TheHeaderFollowsWhatItsTextsNeed) {
  make();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(window->set_font_scale(130));
  const auto second_row = [&] {
    // indexOf() gives -1 for a widget the layout does not hold, so 0 or more means the settings
    // button has moved to the second row. That one button stands for the controls that move.
    return window->more_layout->indexOf(window->nav["settings"]) >= 0;
  };
  // At scale 130 the header gives way in stages: 1366 holds one row with one-line texts, 1200
  // still holds one row but breaks the hide button's text, and 720 needs the second row.
  size(1366, 700);
  EXPECT_EQ(window->hide_button->text(), "적용하고 화면 숨기기");
  EXPECT_FALSE(second_row());
  size(1200, 700);
  EXPECT_TRUE(window->font_choice->isVisible());
  EXPECT_EQ(window->hide_button->text(), "적용하고\n화면 숨기기");
  EXPECT_FALSE(second_row());
  size(720, 700);
  EXPECT_TRUE(second_row());
  EXPECT_TRUE(window->nav["settings"]->isVisible());
  for (int width : {720, 839, 840, 999, 1000, 1200, 1366}) {
    size(width, 700);
    EXPECT_EQ(window->website_button->isVisible(), width >= 840) << width;
    EXPECT_EQ(window->font_choice->isVisible(), width >= 1000) << width;
    EXPECT_EQ(testing::fit_violations(*window).join("\n").toStdString(), "") << width;
    for (QPushButton* each : {window->hide_button, window->quit_button, window->website_button})
      EXPECT_FALSE(each->accessibleName().contains('\n')) << width;
  }
  // Back on one row, in the order the header was built.
  EXPECT_FALSE(second_row());
  EXPECT_EQ(window->top_layout->indexOf(window->website_button), window->top_layout->count() - 1);
  EXPECT_EQ(window->quit_button->text(), "프로그램 종료");
}

// The phrase body takes no tab characters, so Tab moves on and Shift+Tab
// comes back, as in every other field.
TEST_F(ModernWindowTest, TabLeavesThePhraseBody) {
  make();
  window->show();
  window->activateWindow();
  // Qt reports an application focus widget only while one of its windows is active, so the test
  // waits for activation before it sends keys.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  PhrasesPage& page = *window->phrases_page();
  page.body->setPlainText("식후 30분");
  page.body->setFocus();
  QTest::keyClick(page.body, Qt::Key_Tab);
  EXPECT_EQ(page.body->toPlainText(), "식후 30분");
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, page.body);
  QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), page.body);
}

// A template chosen while the editor is scrolled down shows the shortcut it
// filled in and focused.
TEST_F(ModernWindowTest, AChosenTemplateShowsItsFocusedField) {
  make();
  ASSERT_TRUE(window->set_font_scale(130));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Large text in a small window makes the editor taller than its area. The checks before the
  // template is chosen make sure there is something to scroll and the field is out of sight;
  // without them the test could pass with no scrolling at all.
  size(720, 420);
  PhrasesPage& page = *window->phrases_page();
  QScrollBar* bar = page.editor_area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the editor scrolls at this size";
  bar->setValue(bar->maximum());
  ASSERT_FALSE(testing::sight_violations(*page.shortcut).isEmpty());
  page.template_selected(2);
  EXPECT_EQ(window->focusWidget(), page.shortcut);
  QApplication::processEvents();
  EXPECT_TRUE(testing::sight_violations(*page.shortcut).isEmpty())
      << testing::sight_violations(*page.shortcut).join("\n").toStdString();
}

TEST_F(ModernWindowTest, FontSteps) {
  make();
  window->settings_page()->combo("accept_key")->select("click");  // a pending edit
  ASSERT_TRUE(window->set_font_scale(130));
  EXPECT_EQ(stored()["font_scale"], 130);
  EXPECT_EQ(window->property("font_scale").toInt(), 130);
  EXPECT_EQ(window->styleSheet().toStdString(), desktop_modern_style::scaled_style(130));
  EXPECT_EQ(window->settings_page()->combo("font_scale")->value(), 130);
  // raw() is what the form shows, and clean is the state it is compared with. The font step has to
  // change both, or it would count as unsaved work. Setting accept_key back makes the form clean
  // again, so dirtiness is a comparison and not a flag.
  Json form = window->settings_page()->raw();
  EXPECT_EQ(form["font_scale"], window->settings_page()->clean["font_scale"]);
  EXPECT_TRUE(window->settings_page()->dirty()) << "the pending edit stays";
  window->settings_page()->combo("accept_key")->select("selected-enter");
  EXPECT_FALSE(window->settings_page()->dirty()) << "the step itself is no edit";

  // Moves the picker away from the scale in use without changing the scale itself. The refused 125
  // must then put it back on 130 and leave the stored value alone.
  window->font_choice->setCurrentIndex(0);
  EXPECT_FALSE(window->set_font_scale(125));
  EXPECT_EQ(window->message->text(), "글자 크기를 확인하세요.");
  EXPECT_EQ(window->font_choice->currentData().toInt(), 130);
  EXPECT_EQ(stored()["font_scale"], 130);
}

TEST_F(ModernWindowTest, CloseHidesWithANoticeOnceAndQuitAsksOnlyWithUnsavedWork) {
  make();
  window->show();
  prompts.answer(QVariant());
  window->close();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].title, "창을 닫아도 계속 사용할 수 있어요");
  EXPECT_EQ(prompts.asked[0].text,
            "X는 창만 숨깁니다. 자동완성도 끝내려면 상단의 프로그램 종료를 누르세요.");
  EXPECT_EQ(stored()["close_notice_seen"], true);
  EXPECT_TRUE(window->isMinimized()) << "no tray icon in test mode";
  window->showNormal();
  window->close();
  EXPECT_EQ(prompts.asked.size(), 1u) << "the notice comes once";

  // Text in the shortcut field counts as unsaved work. A false answer means stay: the controller
  // remains open and the text is untouched. cancel() drops the edit, so the next request quits
  // without a further question and the count stays at two.
  window->phrases_page()->shortcut->setText("적는중");
  prompts.answer(false);
  window->request_quit();
  EXPECT_EQ(prompts.asked.back().title, "작성 내용 확인");
  EXPECT_FALSE(controller->closed());
  EXPECT_EQ(window->phrases_page()->shortcut->text(), "적는중");
  window->phrases_page()->cancel();
  window->request_quit();
  EXPECT_EQ(prompts.asked.size(), 2u);
  EXPECT_TRUE(controller->closed());
  EXPECT_FALSE(window->pump->isActive());
  window->close();
  EXPECT_FALSE(window->isVisible()) << "after close the window really closes";
}

TEST_F(ModernWindowTest, TheSwitchAndApplyAndHide) {
  make();
  window->show();
  window->toggle->click();
  EXPECT_TRUE(controller->engine().enabled());
  EXPECT_EQ(stored()["enabled"], true);
  EXPECT_TRUE(window->toggle->isChecked());
  EXPECT_EQ(window->toggle->toolTip(), "현재 자동완성이 켜져 있습니다.");
  EXPECT_EQ(tray_text(controller->settings()), "벨모라 · 약사용 켜짐 · 클릭하여 열기");
  window->toggle->click();
  EXPECT_FALSE(controller->engine().enabled());
  EXPECT_EQ(tray_text(controller->settings()), "벨모라 · 약사용 꺼짐 · 클릭하여 열기");

  // A refused settings form: back to the settings page, nothing hidden.
  auto* hotkey = dynamic_cast<desktop_shortcuts::ShortcutEditor*>(
      window->settings_page()->control("pharmacy_hotkey"));
  // A shortcut the form refuses stops apply_and_hide() before it switches anything on. The engine
  // was left off just above, so finding it enabled here could only be the work of that call.
  hotkey->setText("Ctrl+Space");
  window->apply_and_hide();
  EXPECT_EQ(window->current, "settings");
  EXPECT_FALSE(controller->engine().enabled());
  EXPECT_FALSE(window->isMinimized());
  hotkey->setText("Alt+Space");
  window->apply_and_hide();
  EXPECT_TRUE(controller->engine().enabled());
  EXPECT_TRUE(window->isMinimized());
  EXPECT_TRUE(window->mode_notice != nullptr);
  window->apply_and_hide();
  EXPECT_TRUE(controller->engine().enabled()) << "stays on";
}

TEST_F(ModernWindowTest, AFailedLoadRefusesEverySaveAndKeepsTheBytes) {
  // Cut-off JSON, written before make() because the load has already happened by the time make()
  // returns.
  testing::write_file(file(), "{\"enabled\": 3");
  make();
  EXPECT_EQ(window->message->text(), REFUSED_LOAD);
  EXPECT_FALSE(window->message_timer->isActive()) << "persistent";
  EXPECT_FALSE(window->set_font_scale(130));
  EXPECT_FALSE(window->settings_page()->save());
  EXPECT_EQ(window->settings_page()->message->text(), REFUSED_LOAD);
  window->phrases_page()->prepare(0);
  EXPECT_FALSE(window->phrases_page()->save());
  EXPECT_FALSE(controller->invoke());
  // Compared as raw bytes, since the file cannot be parsed: after the refused font step, settings
  // form, phrase and invocation not one character may differ.
  EXPECT_EQ(testing::read_file(file()), "{\"enabled\": 3");
}

TEST_F(ModernWindowTest, StatusFailuresShowOnce) {
  make();
  // The status is set by hand and picked up by tick(). A failure shows once: with the status
  // unchanged the next tick leaves the newer message alone, and even clearing the status and
  // setting the same failure again does not bring it back. A status that reports success is not
  // copied to the message line.
  controller->status->set("자동완성 확정 키를 등록하지 못했습니다.");
  window->tick();
  EXPECT_EQ(window->message->text(), "자동완성 확정 키를 등록하지 못했습니다.");
  window->feedback("다른 안내");
  window->tick();
  EXPECT_EQ(window->message->text(), "다른 안내");
  controller->status->set("");
  window->tick();
  controller->status->set("자동완성 확정 키를 등록하지 못했습니다.");
  window->tick();
  EXPECT_EQ(window->message->text(), "다른 안내");
  controller->status->set("자동완성 켜짐");
  window->tick();
  EXPECT_EQ(window->message->text(), "다른 안내");
  controller->update_button.configure("Primary.TButton");
  window->tick();
  EXPECT_EQ(window->update->objectName(), "primary");
}

// A passing message floats over the page's bottom edge and leaves the page
// where it was, at its coming and at its going; a persistent one (a failure
// to act on) takes a line of its own under the page rather than cover it.
TEST_F(ModernWindowTest, TheMessageLineAndThePage) {
  make();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  size(1000, 700);
  // Layout requests are posted events, so they are flushed explicitly before the geometry is read.
  // Otherwise the old rectangle could be returned and hide a shift of the page.
  const auto page = [&] {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window->stack->geometry();
  };
  const QRect alone = page();
  window->feedback("복사했습니다. 필요한 곳에 붙여 넣으세요.");
  EXPECT_EQ(page(), alone);
  EXPECT_EQ(window->message->geometry().bottom(), alone.bottom());
  EXPECT_EQ(window->message->width(), alone.width());
  EXPECT_EQ(testing::sight_violations(*window->message), QStringList());
  // It follows the page's edge when the window changes.
  size(900, 640);
  const QRect smaller = page();
  EXPECT_EQ(window->message->geometry().bottom(), smaller.bottom());
  EXPECT_EQ(window->message->width(), smaller.width());
  // Restarting with 0 makes the hide timer fire on the next pass of the event loop instead of
  // after its full time.
  window->message_timer->start(0);
  QTRY_VERIFY(window->message->isHidden());
  EXPECT_EQ(page(), smaller);

  window->feedback("자동완성 확정 키를 등록하지 못했습니다.", true);
  const QRect shorter = page();
  EXPECT_LT(shorter.height(), smaller.height());
  EXPECT_GT(window->message->y(), shorter.bottom());
  EXPECT_EQ(testing::fit_violations(*window).join("\n").toStdString(), "");
  // The next passing message floats again.
  window->feedback("다른 안내");
  EXPECT_EQ(page(), smaller);
}

TEST_F(ModernWindowTest, Pictures) {
  make();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // 820 lies below the 840 threshold and gives the compact header; 1200 lies above 1180 and gives
  // the wide one. The test itself compares no picture; apart from the size and exposure waits it
  // checks only the footer.
  for (const auto& [name, width, height] :
       {std::tuple{"compact", 820, 700}, std::tuple{"wide", 1200, 820}}) {
    size(width, height);
    window->navigate("settings");
    window->tick();
    QTest::qWait(60);
    testing::save_picture(*window, std::string("main-window-settings-") + name);
    EXPECT_TRUE(window->footer->isVisible()) << name;
    window->navigate("phrases");
    QTest::qWait(60);
    testing::save_picture(*window, std::string("main-window-phrases-") + name);
  }
  SUCCEED();
}

}  // namespace
}  // namespace velmora::desktop_modern
