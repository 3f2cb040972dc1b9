// The classic window with its engine view and pages wired in as the program
// wires them: a completion end to end through the window's own engine, the
// personal card's phrase editor saving into the window's settings, and the
// pharmacy page from the window's navigation.
#include <gtest/gtest.h>

#include "classic/classic_pages.h"
#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "foundation/errors.h"
#include "settings/desktop_settings.h"
#include "tests/classic/app/classic_fixture.h"
#include "tests/classic/support/tk_fit.h"
#include "tests/classic/support/tk_picture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shared_service.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::classic_test {
namespace {

using namespace std::chrono_literals;
namespace store = autocomplete_store;

// Runs the window with its engine view and pages installed, against a simulated desktop, a
// sandboxed dictionary store and, for the pharmacy pages, a service that gives fixed answers. The
// constructor prepares the store and writes an enabled record with one phrase, and only then may
// start() open the window, which reads both. Tests find widgets by walking Tk's tree by class and
// text, and poll with run_until() for results that arrive later. The destructor takes down the
// window before the store.
class ClassicPages : public ClassicTest {
 protected:
  ClassicPages() {
    inline_assist::use_system_clock();
    store::reset_for_testing();
    store::initialize(VELMORA_PROGRAM_DATA, sandbox.config() / "autocomplete");
    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    record["phrases"] =
        Json::array({{{"shortcut", "타이머"}, {"body", "타이머를 맞춰 복용하세요."}}});
    // Stored in validated form, so the test begins from a record the program itself would accept.
    write_settings(desktop_app::validate_settings(record));
  }
  ~ClassicPages() override {
    // The window belongs to the base class and would otherwise outlive this body; it has to go
    // before the store is closed and reset.
    app.reset();
    store::close_thread();
    store::reset_for_testing();
  }
  desktop_app::App& start() {
    desktop_app::App::Options options;
    // Must come before open(), which takes the options over and builds the window from them.
    desktop_app::install_pages(options);
    return open(std::move(options));
  }
  // The first widget below `root` whose class is `kind` and whose text is `text`.
  std::string find(const std::string& root, const std::string& kind, const std::string& text) {
    // Searches depth first: a child is tested before its own descendants, and those before the
    // next sibling. The class is checked first, and try_eval() keeps a widget without a -text
    // option from raising an error. An empty result means nothing matched, so callers assert on it
    // or poll until it is filled.
    for (const std::string& child : app->interp().split(eval({"winfo", "children", root}))) {
      if (eval({"winfo", "class", child}) == kind &&
          app->interp().try_eval({child, "cget", "-text"}).value == text)
        return child;
      if (std::string found = find(child, kind, text); !found.empty()) return found;
    }
    return {};
  }

  // The first widget below `root` of class `kind`, whatever its text.
  std::string find_kind(const std::string& root, const std::string& kind) {
    for (const std::string& child : app->interp().split(eval({"winfo", "children", root}))) {
      if (eval({"winfo", "class", child}) == kind) return child;
      // Goes down into each child before its next sibling, so with several widgets of one class
      // the first in tree order is returned.
      if (std::string found = find_kind(child, kind); !found.empty()) return found;
    }
    return {};
  }
  std::vector<std::string> opened_in_browser() {
    std::vector<std::string> out;
    for (const std::u16string& file : desktop->shell_opened())
      out.push_back(win32::narrow(file));
    return out;
  }

  // As a member it exists before the constructor's body asks for its config folder, and it is
  // destroyed after the destructor's body, so the folder outlives both window and store.
  velmora::testing::Sandbox sandbox;
};

TEST_F(ClassicPages, TheWindowsEngineCompletesThroughTheTkOverlay) {
  // The text field belongs to another program and has the focus before the window opens, so the
  // typed keys go to that program.
  const win32::DWORD pid = desktop->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
  const win32::HWND window = desktop->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
  const win32::HWND field = desktop->add_text_field(window, u"");
  desktop->set_text_layout(field, 20, 40, 14, 18);
  desktop->focus(field);
  auto& classic = start();
  ASSERT_TRUE(classic.engine().enabled());
  // These two syllables begin the stored shortcut, and also the different word that the field is
  // expected to hold at the end.
  desktop->type(u"타이");
  // The overlay is the toplevel the engine's view made; it lists the phrase first.
  std::string overlay;
  // The overlay's path is generated, so it is recognised by the start of its name; the state check
  // skips one that exists but is hidden. The path is kept for the lookup below.
  ASSERT_TRUE(run_until([&] {
    for (const std::string& top : app->interp().split(eval({"winfo", "children", "."})))
      if (top.find(".overlay") == 0 && eval({"wm", "state", top}) == "normal") overlay = top;
    return !overlay.empty();
  }));
  run(50ms);
  EXPECT_FALSE(find(overlay, "Label", "타이머 → 타이머를 맞춰 복용하세요.").empty());
  // The stored phrase is listed first, and two presses of Down followed by Enter must end on
  // another candidate. The pauses let the engine and the overlay handle each key before the next.
  desktop->key_down(win32::VK_DOWN);
  desktop->key_up(win32::VK_DOWN);
  run(100ms);
  desktop->key_down(win32::VK_DOWN);
  desktop->key_up(win32::VK_DOWN);
  run(100ms);
  desktop->key_down(win32::VK_RETURN);
  desktop->key_up(win32::VK_RETURN);
  // The whole field is compared, so the chosen word must replace the two typed syllables and not
  // follow them.
  EXPECT_TRUE(run_until([&] { return win32::narrow(desktop->text(field)) == "타이레놀"; }));
}

TEST_F(ClassicPages, ThePersonalCardsEditorSavesIntoTheWindowsSettings) {
  auto& classic = start();
  const std::string card = find(".", "TButton", "내 단축어 · 문장 등록");
  ASSERT_FALSE(card.empty());
  eval({card, "invoke"});
  ASSERT_EQ(classic.active_page(), std::optional<std::string>("phrases"));
  const std::string content = classic.content_of("phrases");
  const std::string listing = [&] {
    // A lambda cannot call itself through an auto variable, hence std::function. It returns the
    // first Listbox in tree order, or an empty string.
    std::function<std::string(const std::string&)> walk = [&](const std::string& w) {
      if (eval({"winfo", "class", w}) == "Listbox") return w;
      for (const std::string& c : app->interp().split(eval({"winfo", "children", w})))
        if (auto found = walk(c); !found.empty()) return found;
      return std::string();
    };
    return walk(content);
  }();
  ASSERT_FALSE(listing.empty());
  // The phrase written by the constructor, shown as shortcut, arrow and body.
  EXPECT_EQ(eval({listing, "get", "0"}), "타이머 → 타이머를 맞춰 복용하세요.");
  save_picture(app->interp(), ".", pictures() / "phrase-editor-window.png");
  EXPECT_EQ(fit_findings(app->interp(), "."), std::vector<std::string>{});

  // Typed work blocks an update until it is saved or cancelled.
  std::vector<std::string> entries;
  // Collects the entry fields in tree order; the steps below rely on the shortcut field coming
  // first and the body second.
  std::function<void(const std::string&)> collect = [&](const std::string& w) {
    if (eval({"winfo", "class", w}) == "TEntry") entries.push_back(w);
    for (const std::string& c : app->interp().split(eval({"winfo", "children", w})))
      collect(c);
  };
  collect(content);
  // Both indexes are used right after this, so any other count has to end the test here.
  ASSERT_EQ(entries.size(), 2u);
  eval({entries[0], "insert", "0", "입고"});
  eval({entries[1], "insert", "0", "[제품명] 입고 예정일을 알려 주세요."});
  EXPECT_THROW(classic.ensure_update_ready(), ValueError);

  eval({find(content, "TButton", "저장"), "invoke"});
  // Read back from the file: the new phrase follows the existing one, so it is found at index 1.
  const Json stored_phrases = stored()["phrases"];
  ASSERT_EQ(stored_phrases.size(), 2u);
  EXPECT_EQ(stored_phrases[1]["shortcut"], "입고");
  // File and memory must agree, or a later save from the main form could bring back the old
  // phrases.
  EXPECT_EQ(classic.settings()["phrases"], stored_phrases);
  EXPECT_EQ(classic.switch_text().get(), "자동완성 끄기");
  EXPECT_EQ(classic.status().get(),
            "문구 저장 완료 · 자동완성 켜짐. 다른 설정도 바꿨다면 저장하고 상주를 누르세요.");
  EXPECT_FALSE(classic.active_page().has_value());
  // The page is finished and not merely hidden: it has no content any more, so the next opening
  // builds a new editor.
  EXPECT_TRUE(classic.content_of("phrases").empty());
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ClassicPages, TheWindowOpensThePharmacyReferencePageAndItFits) {
  // Answers by route: the build time for coverage, a list of one product for products, and the
  // detail record for every other route.
  velmora::testing::SharedService service([](const std::string& route, const Json&) -> Json {
    if (route == "coverage") return {{"builtAt", "2026-12-01T09:00:00+09:00"}};
    if (route == "products")
      return Json::array({{{"id", "200000002"},
                           {"name", "타이레놀정500밀리그람"},
                           {"supplier", "한빛제약"},
                           {"status", "정상"},
                           {"category", "일반의약품"}}});
    return {
        {"id", "200000002"},
        {"product", {{"제품명", "타이레놀정500밀리그람"}, {"업체명", "한빛제약"}}},
        {"sections",
         {{"효능효과", "두통, 치통, 발열 시 해열 및 진통."},
          {"용법용량", "성인 1회 1~2정, 1일 3~4회 필요 시 복용합니다."},
          {"주의사항", "간 질환이 있거나 매일 세 잔 이상 술을 마시는 사람은 먼저 상의하세요."}}}};
  });
  auto& classic = start();
  classic.open_pharmacy_reference();
  const std::string content = classic.content_of(*classic.active_page());
  std::string search;
  // The page fills in later, so the button is looked up on each poll; the assignment inside the
  // condition keeps its path for the click that follows.
  ASSERT_TRUE(run_until([&] { return !(search = find(content, "TButton", "검색")).empty(); }));
  eval({search, "invoke"});
  const std::string tree = find_kind(content, "Treeview");
  // Asking for the children of "" lists the tree's top-level rows. Equality means there is exactly
  // one, and that its row id is the product's id, which is why the id can be selected directly
  // below.
  ASSERT_TRUE(run_until([&] { return eval({tree, "children", ""}) == "200000002"; }));
  eval({tree, "selection", "set", "200000002"});
  const std::string detail = find_kind(content, "Text");
  // The description arrives after the selection, so an empty text only means that the reply is
  // still on its way.
  ASSERT_TRUE(run_until([&] { return !eval({detail, "get", "1.0", "end-1c"}).empty(); }));
  save_picture(app->interp(), ".", pictures() / "pharmacy-reference-window.png");
  // At the test screen's 1280 x 668 the list and the description both stay readable.
  EXPECT_EQ(fit_findings(app->interp(), "."), std::vector<std::string>{});
  EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicPages, TheReferencePagesLinkOpensTheBrowserThroughTheWindow) {
  velmora::testing::SharedService service(
      [](const std::string& route, const Json& payload) -> Json {
        if (route == "coverage") return {{"builtAt", "2026-12-01T09:00:00+09:00"}};
        if (route == "products")
          return Json::array({{{"id", "200000002"},
                               {"name", "타이레놀정"},
                               {"supplier", "한빛제약"},
                               {"status", "정상"},
                               {"category", "일반의약품"}}});
        // The reply repeats the requested id and has no sections, so the link must become usable
        // even without any description text.
        return {{"id", payload["id"]},
                {"product", {{"제품명", "타이레놀정"}}},
                {"sections", Json::object()}};
      });
  auto& classic = start();
  classic.open_pharmacy_reference();
  const std::string content = classic.content_of(*classic.active_page());
  std::string search;
  ASSERT_TRUE(run_until([&] { return !(search = find(content, "TButton", "검색")).empty(); }));
  eval({search, "invoke"});
  const std::string tree = find_kind(content, "Treeview");
  ASSERT_TRUE(run_until([&] { return eval({tree, "children", ""}) == "200000002"; }));
  eval({tree, "selection", "set", "200000002"});
  const std::string link = find(content, "TButton", "식약처 최신 원문 열기 ↗");
  // Invoking a disabled ttk button does nothing, so the click has to wait until the page enables
  // the link.
  ASSERT_TRUE(run_until([&] { return eval({link, "instate", "!disabled"}) == "1"; }));

  const std::string item = "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=200000002";
  eval({link, "invoke"});
  // Exactly one address was opened, and it ends with the selected product's id.
  EXPECT_EQ(opened_in_browser(), std::vector<std::string>{item});

  // No browser could be started: the window says so in its status line.
  desktop->fail_next("ShellExecuteW", win32::ERROR_FILE_NOT_FOUND);
  eval({link, "invoke"});
  // The failed attempt is not recorded as opened, so the count stays at the one from the first
  // click.
  EXPECT_EQ(opened_in_browser().size(), 1u);
  EXPECT_EQ(classic.status().get(),
            "브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
  EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicPages, TheWindowsOpenerRefusesAddressesOutsideTheOfficialPages) {
  auto& classic = start();
  // Each address breaks one condition: another host with the right path, the right host without
  // https, and a scheme that is no web address at all.
  for (const std::string url :
       {"https://evil.example/pbp/CCBBB01/getItemDetail?itemSeq=200000002",
        "http://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=1", "javascript:alert(1)"}) {
    // Clears the sentence of the previous pass, which would otherwise satisfy the check even if
    // this address produced none.
    classic.status().set("");
    desktop_app::open_official(classic, url);
    EXPECT_EQ(classic.status().get(), "공식 원문 주소를 확인하지 못했습니다.") << url;
  }
  EXPECT_TRUE(opened_in_browser().empty());
  // A failed call leaves the list of opened addresses empty too, so the number of calls is what
  // proves that none was attempted.
  EXPECT_EQ(desktop->calls("ShellExecuteW"), 0);
}

}  // namespace
}  // namespace velmora::classic_test
