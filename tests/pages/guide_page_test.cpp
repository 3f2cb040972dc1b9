// The guide page: building, the lessons with the user's keys and this
// window's texts, clamping, tabs, the header's height rule, the lesson
// actions, and the page over the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "foundation/app_paths.h"
#include "pages/desktop_modern_guide_page.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_example.h"
#include "tests/qt/picture.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_window.h"

namespace velmora::testing {
namespace {

using desktop_modern::GuidePage;

// The last line of the first lesson when the development flag is set; kQuitTip takes its place
// when it is not.
const std::string kDevelopmentTip = "개발용은 창의 X 또는 「프로그램 종료」로 완전히 종료합니다.";
const std::string kQuitTip = "창의 X는 숨기기입니다. 완전히 끝내려면 「프로그램 종료」를 누릅니다.";

// A page that records the examples it is handed.
class ExampleRecorder : public QWidget, public desktop_modern::ExampleSearch {
 public:
  // Appends instead of overwriting, so an example handed over twice would show up as two entries.
  void example(const QString& text) override { examples << text; }
  QStringList examples;
};

// Puts a guide page into a fake window with a fake controller. The fakes record navigations, mode
// changes and invocations, so the tests can check what a click asked for without the program's own
// window.
class GuidePageTest : public ::testing::Test {
 protected:
  GuidePageTest()
      : controller(fresh_settings(), folder / "desktop-settings.json"),
        window(controller, folder / "pharmacy-workspace.json") {
    // The flag decides the last line of the first lesson and is fixed before the page is built, so
    // that the text does not depend on how the tests are run.
    app_paths::set_development_for_testing(false);
    window.settings_page()->hide();
    window.phrases_page()->hide();
    page = new GuidePage(window);
    // Adding the page to the layout makes the window its parent, and the window then deletes it.
    // The fixture must not delete it as well.
    window.layout()->addWidget(page);
  }
  // The override outlives the fixture object, so it is cleared here for the tests that follow,
  // also after a test that failed or switched it to true.
  ~GuidePageTest() override { app_paths::set_development_for_testing(std::nullopt); }

  // A new paragraph and a line break inside a paragraph both come out as one line feed here. A
  // test that has to tell them apart needs toHtml.
  QString body() const { return page->body->toPlainText(); }
  // Which tabs are checked, as "0100".
  std::string checked() const {
    std::string marks;
    for (QPushButton* tab : page->tabs)
      marks += tab->isChecked() ? '1' : '0';
    return marks;
  }

  // The order of these members matters: the controller and the window take paths inside the folder
  // when they are built, and the window takes the controller. Destruction runs the other way, so
  // the window goes first and the folder last.
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  GuidePage* page;
};

// No test step calls show_lesson here: the constructor alone must leave lesson 0 shown, its tab
// checked and the button for the previous lesson disabled.
TEST_F(GuidePageTest, BuiltOnTheFirstLesson) {
  EXPECT_EQ(page->title->text(), "3분 사용 가이드");
  EXPECT_EQ(page->subtitle->text(), "따라 해 볼 일을 하나씩 안내합니다. 언제든 다시 열어 보세요.");
  // The header scrolls with the content.
  EXPECT_TRUE(page->scroll->widget()->isAncestorOf(page->title));
  EXPECT_TRUE(page->scroll->widget()->isAncestorOf(page->subtitle));
  EXPECT_EQ(page->layout->parentWidget(), page->scroll->widget());
  EXPECT_EQ(page->layout->spacing(), 16);
  EXPECT_EQ(page->index, 0);
  const char* labels[] = {"1. 자동완성", "2. 약 찾기", "3. 내 문장", "4. 공급 소식"};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(page->tabs[n]->text(), labels[n]);
    EXPECT_EQ(page->tabs[n]->objectName(), "chip");
    EXPECT_TRUE(page->tabs[n]->isCheckable());
  }
  // In an exclusive group checking one tab unchecks the others, which keeps a single 1 in the
  // string from checked().
  EXPECT_TRUE(page->group->exclusive());
  EXPECT_EQ(checked(), "1000");
  EXPECT_EQ(page->heading->text(), "입력하던 곳에서 바로 쓰세요");
  EXPECT_EQ(page->action->text(), "직접 해 보기");
  EXPECT_EQ(page->action->objectName(), "primary");
  EXPECT_EQ(page->prev->text(), "이전 안내");
  EXPECT_EQ(page->next->text(), "다음 안내");
  EXPECT_FALSE(page->prev->isEnabled());
  EXPECT_TRUE(page->next->isEnabled());
  // Building the page must not send the window anywhere.
  EXPECT_TRUE(window.navigations.empty());
}

// The lesson is shown again after the settings change and must then carry the new values. For the
// searches, a result other than npos means the text is there; the check that expects npos makes
// sure the other button's name is absent.
TEST_F(GuidePageTest, TheFirstLessonNamesTheUsersKeysAndThisWindowsButton) {
  Json settings = controller.settings();
  settings["pharmacy_hotkey"] = "Ctrl+Alt+J";
  settings["accept_key"] = "click";
  controller.adopt_settings(settings);
  page->show_lesson(0);
  const std::string text = body().toStdString();
  EXPECT_NE(text.find("약사용은 Ctrl+Alt+J / 의사용은"), std::string::npos) << text;
  EXPECT_NE(text.find("마우스로 원하는 후보를 클릭합니다."), std::string::npos) << text;
  EXPECT_NE(text.find("「설정 저장」를 한 번 누르면"), std::string::npos) << text;
  EXPECT_EQ(text.find("「저장하고 상주」"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(kQuitTip)) << text;

  // The flag is changed while the page exists, so showing the lesson again must pick the other
  // closing line.
  app_paths::set_development_for_testing(true);
  page->show_lesson(0);
  EXPECT_TRUE(body().toStdString().ends_with(kDevelopmentTip));
}

TEST_F(GuidePageTest, TheOtherLessonsShowThisWindowsTexts) {
  page->show_lesson(1);
  EXPECT_EQ(page->heading->text(), "이름과 함량으로 찾고 원문을 확인하세요");
  const QString drug = body();
  EXPECT_TRUE(drug.startsWith(
      "이름이 떠오르지 않으면 초성으로도 찾을 수 있습니다.\n1. 「타이레놀 500」처럼"));
  EXPECT_TRUE(drug.contains("\n2. 결과가 많으면 「이전·다음」으로 넘기세요."));
  EXPECT_TRUE(drug.endsWith(
      "처방 전체를 검사하는 기능은 아닙니다.\n「감기약」 검색은 효능 설명에 감기가 포함된 품목을 "
      "찾습니다. 모든 감기약 목록은 아닙니다.\n「목록 보기」나 뒤로 가기로 결과에 돌아오세요. "
      "의사용 진료 용어는 의사용 모드의 검색에서 찾습니다."));

  page->show_lesson(2);
  const QString phrases = body();
  EXPECT_TRUE(phrases.startsWith(
      "「내 단축어 · 문장」은 두 모드가 같은 목록을 사용하는 화면입니다.\n1. 위쪽 「내 문장」"));
  // The added sentence is a new line of the tip's paragraph, not a paragraph of its own.
  EXPECT_TRUE(phrases.endsWith(
      "바로 저장하거나 발송하지 않습니다.\n여러 줄 문장을 저장하고 복사할 수 있습니다. 직접 "
      "삽입은 지원하는 여러 줄 입력칸에서 확인 후 진행합니다."));
  // The plain text would look the same for a new paragraph, so only the HTML can prove that this
  // is a line break.
  EXPECT_TRUE(page->body->toHtml().contains("발송하지 않습니다.<br />여러 줄"));

  page->show_lesson(3);
  EXPECT_EQ(body(),
            "공급 소식은 벨모라 사이트에서 확인합니다.\n아래 「직접 해 보기」를 누르면 사이트가 "
            "열립니다. 제품 이름으로 찾은 뒤 식약처 원문을 확인하세요.\n목록의 확인 날짜를 "
            "확인하세요. 실제 재고와 입고일은 공급처에 문의하세요.");
  EXPECT_EQ(page->action->text(), "직접 해 보기");
}

TEST_F(GuidePageTest, LessonsAreClampedAndTabsFollow) {
  struct Case {
    int asked, shown;
    const char* tabs;
    bool prev, next;
  };
  // Numbers outside 0 to 3 go to the nearest lesson: -1 shows 0 and 9 shows 3. The last case must
  // leave lesson 1 shown, because the clicks below start from it: next gives 2, and previous twice
  // gives 0.
  for (const Case& c : {Case{-1, 0, "1000", false, true}, Case{9, 3, "0001", true, false},
                        Case{2, 2, "0010", true, true}, Case{1, 1, "0100", true, true}}) {
    page->show_lesson(c.asked);
    EXPECT_EQ(page->index, c.shown);
    EXPECT_EQ(checked(), c.tabs);
    EXPECT_EQ(page->prev->isEnabled(), c.prev);
    EXPECT_EQ(page->next->isEnabled(), c.next);
  }
  page->next->click();
  EXPECT_EQ(page->index, 2);
  page->prev->click();
  page->prev->click();
  EXPECT_EQ(page->index, 0);
  page->tabs[3]->click();
  EXPECT_EQ(page->index, 3);
  EXPECT_EQ(checked(), "0001");
}

TEST_F(GuidePageTest, TheShownTabScrollsBackToTheTop) {
  window.resize(900, 520);
  window.show();
  // The scroll range is only meaningful once the window is really on the screen with its final
  // layout.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  page->show_lesson(1);
  QApplication::processEvents();
  QScrollBar* bar = page->scroll->verticalScrollBar();
  // Without room to scroll the bar would stand at 0 all the time and the last check would prove
  // nothing.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  // Tab 1 is already the checked one. The click must leave the lesson and the check mark as they
  // are and still move the content back to the top.
  page->tabs[1]->click();
  EXPECT_EQ(page->index, 1);
  EXPECT_EQ(checked(), "0100");
  EXPECT_EQ(bar->value(), 0);
}

// The window height alone decides: 619 hides the title and the subtitle and 620 shows them. The
// rows with 620 and 800 pass true and still expect the header, so the flag must not hide it.
TEST_F(GuidePageTest, TheHeaderShowsFrom620PixelsHighWhateverTheFlag) {
  for (const auto& [height, flag, shown] :
       {std::tuple{619, false, false}, std::tuple{620, true, true}, std::tuple{800, true, true},
        std::tuple{500, false, false}, std::tuple{779, false, true}}) {
    window.resize(1000, height);
    page->adapt(flag);
    // The window is never shown in this test, so isVisible would be false for all rows. isHidden
    // tells only whether the label itself was hidden.
    EXPECT_EQ(!page->title->isHidden(), shown) << height;
    EXPECT_EQ(!page->subtitle->isHidden(), shown) << height;
  }
}

TEST_F(GuidePageTest, EachLessonLeadsWhereItCanBeTried) {
  ExampleRecorder search;
  // The fake window now has a search page, so lesson 1 can hand its example to it. In the real
  // window below there is none.
  window.hosted["search"] = &search;
  page->show_lesson(0);
  page->action->click();
  page->show_lesson(1);
  page->action->click();
  page->show_lesson(2);
  page->action->click();
  page->show_lesson(3);
  page->action->click();
  EXPECT_EQ(window.navigations,
            (std::vector<std::string>{"settings", "search", "phrases", "supply"}));
  // The pharmacist's mode first, then the example, written without a space.
  EXPECT_EQ(window.role_changes, std::vector<std::string>{"pharmacist"});
  // Lesson 1 asks for the pharmacist's mode by name. The last value, the one for toggling, is
  // false, unlike the request of the home card's switch.
  EXPECT_EQ(controller.invoked,
            (std::vector<std::tuple<std::string, bool, bool>>{{"pharmacist", false, false}}));
  EXPECT_EQ(search.examples, QStringList{"타이레놀500"});
  // The recorder is a local object and is gone before the fixture's window, so the window must not
  // keep a pointer to it.
  window.hosted.clear();
}

// In the program's own window the drug search is the web site: lesson 1
// switches the mode and opens the site, and nothing more.
TEST(GuidePageInTheMainWindow, TheActionsGoThroughTheRealWindow) {
  TempDir folder;
  // Stands in for the program's questions to the user, so that a test can give the answer in
  // advance and read what was asked.
  ScriptedPrompts prompts;
  desktop_modern::Controller controller(
      desktop_modern::Controller::Options{true, folder / "settings.json", {}, {}});
  desktop_modern::ModernWindow window(
      controller, pharmacy_workflow::Preferences(folder / "pharmacy-workspace.json"));
  auto* page = new GuidePage(window);
  window.stack->addWidget(page);
  // This missing page is what makes lesson 1 take the way to the web site.
  EXPECT_EQ(window.hosted_page("search"), nullptr);
  EXPECT_EQ(window.hosted_page("settings"), window.settings_page());
  page->action->click();
  EXPECT_EQ(window.current, "settings");
  page->show_lesson(1);
  // The question comes up during the click, so its answer has to be ready before.
  prompts.answer(true);
  page->action->click();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_TRUE(prompts.asked[0].title.contains("search.html"))
      << prompts.asked[0].title.toStdString();
  EXPECT_TRUE(controller.autocomplete_enabled());
  EXPECT_EQ(controller.settings()["role"], "pharmacist");
  // Still the page opened by the first lesson's button: opening the site does not change the page
  // shown in the window.
  EXPECT_EQ(window.current, "settings");
}

TEST_F(GuidePageTest, PicturesAtTheNormalAndTheCompactSize) {
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The flag passed to adapt comes from the height: 820 gives false, 700 and 600 give true. At 600
  // the header is hidden too, because that is below 620.
  for (const auto& [size, name, lesson] : {std::tuple{QSize(1200, 820), "guide-page-normal", 0},
                                           std::tuple{QSize(1000, 700), "guide-page-compact", 1},
                                           std::tuple{QSize(1000, 600), "guide-page-low", 2}}) {
    window.resize(size);
    page->adapt(size.height() < 780);
    page->show_lesson(lesson);
    // Gives layout and painting a moment to finish before the picture is taken.
    QTest::qWait(60);
    save_picture(window, name);
  }
}

}  // namespace
}  // namespace velmora::testing
