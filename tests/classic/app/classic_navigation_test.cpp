// Sub-pages, Back, the quick guide inside the window, and the guide page alone.
#include "classic/desktop_guide.h"
#include "settings/desktop_settings.h"
#include "tests/classic/app/classic_fixture.h"

namespace velmora::classic_test {
namespace {

using ClassicNavigation = ClassicTest;

bool packed(desktop_app::App& window, const std::string& widget) {
  return window.interp().eval({"winfo", "manager", widget}) == "pack";
}

TEST_F(ClassicNavigation, SubPagesStayWithTheirStateUntilFinished) {
  auto& window = open();
  int built = 0, shown = 0;
  std::string content;
  auto build = [&](const std::string& frame) {
    ++built;
    content = frame;
    window.hooks(frame).on_show = [&] { ++shown; };
    eval({"ttk::entry", frame + ".draft"});
    eval({"pack", frame + ".draft"});
  };
  window.navigate("phrases", "내 단축어 · 문장", build);
  EXPECT_EQ(window.active_page(), std::optional<std::string>("phrases"));
  EXPECT_FALSE(packed(window, window.home_page()));
  eval({content + ".draft", "insert", "0", "초안"});
  window.go_back();
  EXPECT_TRUE(packed(window, window.home_page()));
  window.go_back();  // from the home page: stays there
  EXPECT_FALSE(window.active_page().has_value());
  window.navigate("phrases", "ignored", build);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(eval({content + ".draft", "get"}), "초안");
  // The title bar: back arrow, title, and the guide button.
  const std::string page = window.subpages().front().second;
  const std::string bar = window.interp().split(eval({"winfo", "children", page})).front();
  const auto parts = window.interp().split(eval({"winfo", "children", bar}));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(eval({parts[0], "cget", "-text"}), "← 뒤로가기");
  EXPECT_EQ(eval({parts[1], "cget", "-text"}), "내 단축어 · 문장");
  EXPECT_EQ(eval({parts[2], "cget", "-text"}), "사용 가이드");

  window.finish_page("phrases");
  EXPECT_TRUE(window.subpages().empty());
  EXPECT_FALSE(window.interp().exists(page));
  window.finish_page("phrases");  // not open: no error
  window.navigate("phrases", "내 단축어 · 문장", build);
  EXPECT_EQ(built, 2);
}

TEST_F(ClassicNavigation, TheGuideReturnsWhereItWasOpened) {
  auto& window = open();
  window.navigate("phrases", "내 단축어 · 문장", [](const std::string&) {});
  window.open_guide();
  EXPECT_EQ(window.active_page(), std::optional<std::string>("guide"));
  ASSERT_NE(window.quick_guide(), nullptr);
  // The guide's own page has no guide button.
  const std::string page = window.subpages().back().second;
  const std::string bar = window.interp().split(eval({"winfo", "children", page})).front();
  EXPECT_EQ(window.interp().split(eval({"winfo", "children", bar})).size(), 2u);
  window.quick_guide()->show(2);
  // Its back button leads to the phrase page.
  const std::string back = window.interp().split(eval({"winfo", "children", bar})).front();
  eval({back, "invoke"});
  EXPECT_EQ(window.active_page(), std::optional<std::string>("phrases"));
  // Reopened, it shows the lesson it showed.
  window.go_back();
  window.open_guide();
  EXPECT_EQ(window.quick_guide()->index(), 2);
  // Finishing on the last lesson returns home (opened from home this time).
  window.quick_guide()->show(3);
  eval({window.quick_guide()->next(), "invoke"});
  EXPECT_FALSE(window.active_page().has_value());
  EXPECT_TRUE(packed(window, window.home_page()));
}

// A guide whose build failed leaves no half-built page behind: the window
// shows where the user was and says so, and the next opening builds it anew.
TEST_F(ClassicNavigation, AGuideThatCouldNotBeBuiltIsBuiltAgainNextTime) {
  auto& window = open();
  window.navigate("phrases", "내 단축어 · 문장", [](const std::string&) {});
  const std::string phrases = window.subpages().front().second;
  const Json good = window.settings();
  Json bad = good;
  bad["accept_key"] = "no-such-key";  // the lesson texts refuse it
  window.adopt_settings(bad);
  // Through the phrase page's own guide button, as the user opens it.
  const std::string bar = window.interp().split(eval({"winfo", "children", phrases})).front();
  eval({window.interp().split(eval({"winfo", "children", bar})).back(), "invoke"});
  EXPECT_EQ(window.quick_guide(), nullptr);
  EXPECT_EQ(window.subpages().size(), 1u);
  EXPECT_EQ(window.active_page(), std::optional<std::string>("phrases"));
  EXPECT_TRUE(packed(window, phrases));
  EXPECT_EQ(window.status().get(), "사용 가이드를 열지 못했습니다.");

  window.adopt_settings(good);
  window.open_guide();
  ASSERT_NE(window.quick_guide(), nullptr);
  EXPECT_EQ(window.active_page(), std::optional<std::string>("guide"));
  EXPECT_EQ(window.subpages().size(), 2u);
  EXPECT_NE(eval({window.quick_guide()->steps(), "cget", "-text"}).find("Enter"),
            std::string::npos);
  window.close_guide();
  EXPECT_EQ(window.active_page(), std::optional<std::string>("phrases"));
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ClassicNavigation, TheGuideOpensTheLessonsTasks) {
  auto& window = open();
  eval({window.button("guide"), "invoke"});
  auto* guide = window.quick_guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(eval({guide->action(), "cget", "-text"}), "설정으로 돌아가기");
  eval({guide->action(), "invoke"});  // lesson 1: home
  EXPECT_FALSE(window.active_page().has_value());
  window.open_guide();
  guide->show(1);
  eval({guide->action(), "invoke"});
  EXPECT_EQ(window.active_page(), std::optional<std::string>("pharmacy"));
  EXPECT_EQ(pharmacy_sections, (std::vector<std::string>{"product"}));
  // The pharmacy page is built once; a later section shows it unchanged.
  window.open_pharmacy_reference("supply");
  EXPECT_EQ(pharmacy_sections.size(), 1u);
  // Its back button leads home.
  window.go_back();
  EXPECT_FALSE(window.active_page().has_value());
}

TEST_F(ClassicNavigation, TheGuideFollowsTheSettingsAndItsButtons) {
  Json record = desktop_app::DEFAULTS();
  record["hotkey"] = "Ctrl+Alt+D";
  record["accept_key"] = "click";
  write_settings(record);
  auto& window = open();
  window.open_guide();
  auto* guide = window.quick_guide();
  const std::string steps = eval({guide->steps(), "cget", "-text"});
  EXPECT_NE(steps.find("의사용은 Ctrl+Alt+D를"), std::string::npos);
  EXPECT_NE(steps.find("3. 마우스로 원하는 후보를 클릭합니다. 추천 목록만"), std::string::npos);
  EXPECT_EQ(guide->counter(), "1 / 4 · 언제든 다시 볼 수 있습니다");
  EXPECT_EQ(eval({guide->previous(), "instate", "disabled"}), "1");
  EXPECT_EQ(eval({guide->next(), "cget", "-text"}), "다음 안내 →");
  guide->show(-5);
  EXPECT_EQ(guide->index(), 0);
  guide->show(9);
  EXPECT_EQ(guide->index(), 3);
  EXPECT_EQ(guide->counter(), "4 / 4 · 언제든 다시 볼 수 있습니다");
  EXPECT_EQ(eval({guide->next(), "cget", "-text"}), "안내 마치기");
  EXPECT_EQ(eval({guide->previous(), "instate", "disabled"}), "0");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(eval({guide->choices()[i], "cget", "-style"}),
              i == 3 ? "Primary.TButton" : "TButton");
  EXPECT_EQ(eval({guide->canvas(), "yview"}).substr(0, 1), "0");
}

TEST(QuickGuideAlone, WithoutAHostTheActionIsDisabledAndTheEndDoesNothing) {
  classic_tk::Interp interp;
  desktop_guide::QuickGuide guide(interp, ".", nullptr);
  EXPECT_EQ(interp.eval({guide.action(), "instate", "disabled"}), "1");
  guide.show(3);
  guide.advance();
  EXPECT_EQ(guide.index(), 3);
  guide.open_task();
  const std::string steps = interp.eval({guide.steps(), "cget", "-text"});
  EXPECT_EQ(steps.rfind("1. ", 0), 0u);
  guide.show(0);
  EXPECT_NE(interp.eval({guide.steps(), "cget", "-text"}).find("Alt+Space"), std::string::npos);
}

}  // namespace
}  // namespace velmora::classic_test
