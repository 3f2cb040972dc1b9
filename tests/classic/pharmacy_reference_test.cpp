// The classic pharmacy reference page against a scripted knowledge service:
// coverage, search, detail, the item link and its refusals, a second search
// while one runs, closing while a request runs, and Tcl syntax in the data.
#include "classic/pharmacy_reference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

#include "classic/tk/tk_timer_host.h"
#include "classic/tk_look.h"
#include "tests/classic/support/tk_fit.h"
#include "tests/classic/support/tk_picture.h"
#include "tests/support/shared_service.h"

namespace velmora::pharmacy_reference {
namespace {

using namespace std::chrono_literals;
using testing::FakeOpener;

const std::string kItem = "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=";

// Where the test saves its picture: VELMORA_PICTURES when it is set, even to an empty value,
// otherwise a folder relative to the working directory.
std::filesystem::path pictures() {
  const char* folder = std::getenv("VELMORA_PICTURES");
  return folder != nullptr ? folder : "pictures/classic";
}

Json product(const std::string& id, const std::string& name) {
  return {{"id", id},
          {"name", name},
          {"supplier", "한빛제약"},
          {"status", "정상"},
          {"category", "일반의약품"}};
}

// Runs the page in a real Tcl interpreter against answer(), which plays the service. A test first
// fills the fields that script the answers, then calls open() and drives the widgets through
// search() and select(). Searches are answered on a worker thread and their results reach the page
// from its own poll, so a test has to run the event loop, as settled() and detail_shows() do,
// before it checks them.
class ReferenceTest : public ::testing::Test {
 protected:
  // The scripted service: coverage, products and product answer from these.
  Json answer(const std::string& route, const Json& payload) {
    if (route == "coverage") {
      if (!coverage_ok) FakeOpener::status(503);
      return {{"builtAt", built_at}, {"items", 51234}};
    }
    if (route == "products") {
      // Set before the wait below, so a test can tell that the request has reached the service
      // while it is still held.
      entered = true;
      // get_future() may be called once per promise, so a test that holds searches can let just
      // one products request through; a second would throw std::future_error here.
      if (hold_search) released.get_future().wait();
      if (fail_search) FakeOpener::status(500);
      return rows;
    }
    const std::string id = payload["id"];
    if (failing_ids.count(id)) FakeOpener::status(404);
    return {{"id", id},
            {"product", {{"제품명", names.value(id, "?")}, {"업체명", "한빛제약"}}},
            {"sections", {{"효능효과", "두통, 치통, 발열 시 해열 및 진통."}}}};
  }

  void open() {
    top = tk.path(".", "window");
    tk.eval({"toplevel", top});
    tk.eval({"wm", "geometry", top, "980x760"});
    // The callback records each address instead of starting a browser, which lets the tests check
    // both opened links and refused ones.
    view = build_page(
        PageHost{tk, timers, [this](const std::string& url) { opened.push_back(url); }}, top);
    // Coverage decides which widget appears: the search entry when it is read, the notice when it
    // fails. Waiting for either lets both kinds of test share open().
    ASSERT_TRUE(tk.run_until([&] { return !view->entry.empty() || !view->notice.empty(); }, 3s));
  }
  void search(const std::string& query) {
    tk.eval({view->entry, "delete", "0", "end"});
    tk.eval({view->entry, "insert", "0", query});
    tk.update();
    // Tk delivers key events to the window that has the focus, so without the forced focus the
    // generated Return could miss the entry.
    tk.eval({"focus", "-force", view->entry});
    tk.eval({"event", "generate", view->entry, "<Return>"});
  }
  // The search's result is on the page (collected by the page's own poll).
  bool settled() {
    return tk.run_until([&] { return !view->searching() && view->status() != "검색 중…"; }, 3s);
  }
  std::vector<std::string> items() { return tk.split(tk.eval({view->tree, "children", ""})); }
  void select(const std::string& id) {
    tk.eval({view->tree, "selection", "set", id});
    // Runs the pending selection event, which is what makes the page ask for the detail.
    tk.update();
  }
  // A Tk text widget always ends in a newline of its own; end-1c leaves it out, so an emptied
  // detail reads as an empty string.
  std::string detail() { return tk.eval({view->detail, "get", "1.0", "end-1c"}); }
  bool link_enabled() { return tk.eval({view->link_button, "instate", "!disabled"}) == "1"; }
  bool detail_shows(const std::string& text) {
    return tk.run_until([&] { return detail().find(text) != std::string::npos; }, 3s);
  }

  bool coverage_ok = true;
  std::string built_at = "2026-12-01T09:00:00+09:00";
  bool fail_search = false;
  bool hold_search = false;
  // Atomic because the service's thread writes it while the test thread polls it.
  std::atomic<bool> entered = false;
  std::promise<void> released;
  Json rows = Json::array();
  Json names = Json::object();
  std::set<std::string> failing_ids;
  // Members are destroyed in reverse order: the page handle, timers and interpreter go before the
  // service, and the service before the fields answer() reads. Declared above those fields, it
  // could still be answering a late request from destroyed data.
  testing::SharedService service{
      [this](const std::string& route, const Json& payload) { return answer(route, payload); }};
  classic_tk::Interp tk;
  classic_tk::TkTimerHost timers{tk};
  std::string top;
  std::shared_ptr<const PageView> view;
  std::vector<std::string> opened;
};

TEST_F(ReferenceTest, SearchDetailCoverageAndTheItemLink) {
  rows = Json::array({product("200000001", "타이레놀정500밀리그램"),
                      product("200000002", "타이레놀8시간이알서방정"),
                      product("200000001", "같은 품목 한 번 더")});
  names = {{"200000001", "타이레놀정500밀리그램"}, {"200000002", "타이레놀8시간이알서방정"}};
  open();
  // Of builtAt the label keeps the first ten characters, here the date 2026-12-01 without its
  // time.
  EXPECT_EQ(tk.eval({view->coverage, "cget", "-text"}),
            "수집 기준 2026-12-01 · 취하·원료·의약외품도 조회됩니다. 품목 상태를 확인하세요.\n"
            "설명은 원문 수집본이며 현재 처방·조제에 대한 자동 판단이 아닙니다.");
  EXPECT_EQ(view->status(), "제품명·성분명·품목기준코드로 검색하세요.");
  EXPECT_FALSE(link_enabled());

  search("타이레놀");
  // event generate runs the Return binding before it returns, so the searching text is already
  // there with no turn of the event loop.
  EXPECT_EQ(view->status(), "검색 중…");
  ASSERT_TRUE(settled());
  EXPECT_EQ(service.opener().payloads("products").back(), (Json{{"query", "타이레놀"}}));
  // The repeated id is skipped: the list and the count show each product once.
  EXPECT_EQ(items(), (std::vector<std::string>{"200000001", "200000002"}));
  EXPECT_EQ(view->status(),
            "2건 표시 · 최대 100건. 검색어를 구체적으로 입력하면 범위를 좁힐 수 있습니다.");
  EXPECT_EQ(tk.eval({view->tree, "item", "200000002", "-text"}), "타이레놀8시간이알서방정");
  EXPECT_EQ(tk.split(tk.eval({view->tree, "item", "200000002", "-values"})),
            (std::vector<std::string>{"한빛제약", "정상", "일반의약품"}));

  select("200000002");
  ASSERT_TRUE(detail_shows("제품명: 타이레놀8시간이알서방정"));
  EXPECT_NE(detail().find("효능효과\n두통"), std::string::npos);
  EXPECT_TRUE(link_enabled());
  EXPECT_EQ(tk.eval({view->detail, "cget", "-state"}), "disabled");
  tk.eval({view->link_button, "invoke"});
  EXPECT_EQ(opened, (std::vector<std::string>{kItem + "200000002"}));
  classic_test::save_picture(tk, top, pictures() / "pharmacy-reference.png");
  EXPECT_EQ(classic_test::fit_findings(tk, top), std::vector<std::string>{});

  // A new search empties the detail and disables the link again.
  search("");
  // Checked before settled(): the page must clear the old item when the search starts, not when
  // its answer comes.
  EXPECT_FALSE(link_enabled());
  EXPECT_EQ(detail(), "");
  ASSERT_TRUE(settled());
  EXPECT_EQ(service.opener().payloads("products").back(), (Json{{"query", ""}}));
}

TEST_F(ReferenceTest, RefusedLinksOpenNothingAndAFailedDetailClearsTheItem) {
  rows = Json::array({product("200000001", "좋은 품목"), product("ABC", "형식이 다른 품목"),
                      product("300000003", "읽지 못하는 품목")});
  names = {{"200000001", "좋은 품목"}, {"ABC", "형식이 다른 품목"}};
  failing_ids = {"300000003"};
  open();
  search("품목");
  ASSERT_TRUE(settled());
  // An id that is not nine digits: the detail shows, the link opens nothing.
  select("ABC");
  ASSERT_TRUE(detail_shows("형식이 다른 품목"));
  tk.eval({view->link_button, "invoke"});
  EXPECT_TRUE(opened.empty());
  // A good item, then one whose detail fails: the link no longer names the first.
  select("200000001");
  ASSERT_TRUE(detail_shows("좋은 품목"));
  EXPECT_EQ(view->opened(), "200000001");
  select("300000003");
  ASSERT_TRUE(detail_shows("상세 자료를 읽지 못했습니다."));
  // The exact comparison also proves that no text of the earlier item is left, which the substring
  // wait above cannot show.
  EXPECT_EQ(detail(), "상세 자료를 읽지 못했습니다.");
  EXPECT_EQ(view->opened(), "");
  EXPECT_FALSE(link_enabled());
  tk.eval({view->link_button, "invoke"});
  EXPECT_TRUE(opened.empty());
}

TEST_F(ReferenceTest, ASecondSearchWhileOneRunsChangesNothing) {
  rows = Json::array({product("200000001", "하나")});
  hold_search = true;
  open();
  search("하나");
  // The first search is held in answer(), so this one arrives while the page is still searching
  // and must be dropped, not queued: the count below stays at 1 after the release.
  search("둘");
  tk.run_for(150ms);
  EXPECT_EQ(view->status(), "검색 중…");
  released.set_value();
  ASSERT_TRUE(settled());
  EXPECT_EQ(service.opener().count("products"), 1u);
  EXPECT_EQ(items().size(), 1u);
}

TEST_F(ReferenceTest, AFailedSearchSaysSo) {
  fail_search = true;
  open();
  search("무엇");
  ASSERT_TRUE(settled());
  EXPECT_EQ(view->status(), "자료를 읽지 못했습니다.");
  EXPECT_TRUE(items().empty());
}

TEST_F(ReferenceTest, WithoutCoverageThePageIsANotice) {
  coverage_ok = false;
  open();
  EXPECT_EQ(tk.eval({view->notice, "cget", "-text"}),
            "확장 자료가 없거나 읽을 수 없습니다. 자료 수집 상태를 확인하세요.");
  EXPECT_TRUE(view->entry.empty());
  EXPECT_EQ(classic::children(tk, view->frame).size(), 2u);  // heading and notice
}

TEST_F(ReferenceTest, ClosingTheWindowWhileASearchRunsTouchesNothing) {
  rows = Json::array({product("200000001", "하나")});
  hold_search = true;
  open();
  search("하나");
  // Makes sure that the request is inside answer() before the window goes; destroyed sooner, the
  // test might not cover a running search.
  ASSERT_TRUE(tk.run_until([&] { return entered.load(); }, 3s));
  tk.eval({"destroy", top});
  released.set_value();
  // The request finishes on the worker; the next poll finds the window gone.
  ASSERT_TRUE(tk.run_until([&] { return service.opener().count("products") == 1; }, 3s));
  tk.run_for(300ms);
  EXPECT_FALSE(tk.exists(top));
}

// Text Tcl would run or break if it were pasted into a command: through the
// query, the list's ids, names and columns, and the detail text.
TEST_F(ReferenceTest, TclSyntaxInQueryRowsAndDetailStaysText) {
  rows = Json::array({{{"id", "[exit]"},
                       {"name", "{"},
                       {"supplier", "\""},
                       {"status", "$x"},
                       {"category", "[exit] {"}}});
  names = {{"[exit]", "$x [exit] { \""}};
  built_at = "[exit] {\"$x";
  open();
  // The ten-character cut falls inside the scripted text: [exit], a space, the brace, the quote
  // and the dollar sign make ten, and the x is dropped. rfind from position 0 compared with 0
  // checks the start of the label.
  EXPECT_EQ(tk.eval({view->coverage, "cget", "-text"}).rfind("수집 기준 [exit] {\"$ ·", 0), 0u);
  search("[exit] { \" $x");
  ASSERT_TRUE(settled());
  EXPECT_EQ(service.opener().payloads("products").back()["query"], "[exit] { \" $x");
  EXPECT_EQ(items(), (std::vector<std::string>{"[exit]"}));
  EXPECT_EQ(tk.eval({view->tree, "item", "[exit]", "-text"}), "{");
  EXPECT_EQ(tk.split(tk.eval({view->tree, "item", "[exit]", "-values"})),
            (std::vector<std::string>{"\"", "$x", "[exit] {"}));
  select("[exit]");
  ASSERT_TRUE(detail_shows("제품명: $x [exit] { \""));
  tk.eval({view->link_button, "invoke"});
  EXPECT_TRUE(opened.empty());  // no nine-digit id, no link
}

TEST(ReferenceWindow, OpenWindowMakesItsOwnToplevel) {
  testing::SharedService service([](const std::string&, const Json&) {
    return Json{{"builtAt", "2026-12-01"}};
  });
  classic_tk::Interp tk;
  classic_tk::TkTimerHost timers(tk);
  const std::string window = open_window(PageHost{tk, timers, {}}, ".");
  EXPECT_EQ(tk.eval({"wm", "title", window}), "약품 자료 · 식약처 공식 수집본");
  EXPECT_EQ(tk.eval({"wm", "minsize", window}), "780 550");
  tk.eval({"destroy", window});
}

}  // namespace
}  // namespace velmora::pharmacy_reference
