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
#include "tests/classic/support/tk_picture.h"
#include "tests/support/sandbox.h"
#include "tests/support/shared_service.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::classic_test {
namespace {

using namespace std::chrono_literals;
namespace store = autocomplete_store;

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
    write_settings(desktop_app::validate_settings(record));
  }
  ~ClassicPages() override {
    app.reset();
    store::close_thread();
    store::reset_for_testing();
  }
  desktop_app::App& start() {
    desktop_app::App::Options options;
    desktop_app::install_pages(options, [this](const std::string& url) { links.push_back(url); });
    return open(std::move(options));
  }
  // The first widget below `root` whose class is `kind` and whose text is `text`.
  std::string find(const std::string& root, const std::string& kind, const std::string& text) {
    for (const std::string& child : app->interp().split(eval({"winfo", "children", root}))) {
      if (eval({"winfo", "class", child}) == kind &&
          app->interp().try_eval({child, "cget", "-text"}).value == text)
        return child;
      if (std::string found = find(child, kind, text); !found.empty()) return found;
    }
    return {};
  }

  velmora::testing::Sandbox sandbox;
  std::vector<std::string> links;
};

TEST_F(ClassicPages, TheWindowsEngineCompletesThroughTheTkOverlay) {
  const win32::DWORD pid = desktop->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
  const win32::HWND window = desktop->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
  const win32::HWND field = desktop->add_text_field(window, u"");
  desktop->set_text_layout(field, 20, 40, 14, 18);
  desktop->focus(field);
  auto& classic = start();
  ASSERT_TRUE(classic.engine().enabled());
  desktop->type(u"타이");
  // The overlay is the toplevel the engine's view made; it lists the phrase first.
  std::string overlay;
  ASSERT_TRUE(run_until([&] {
    for (const std::string& top : app->interp().split(eval({"winfo", "children", "."})))
      if (top.find(".overlay") == 0 && eval({"wm", "state", top}) == "normal") overlay = top;
    return !overlay.empty();
  }));
  run(50ms);
  EXPECT_FALSE(find(overlay, "Label", "타이머 → 타이머를 맞춰 복용하세요.").empty());
  desktop->key_down(win32::VK_DOWN);
  desktop->key_up(win32::VK_DOWN);
  run(100ms);
  desktop->key_down(win32::VK_DOWN);
  desktop->key_up(win32::VK_DOWN);
  run(100ms);
  desktop->key_down(win32::VK_RETURN);
  desktop->key_up(win32::VK_RETURN);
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
    std::function<std::string(const std::string&)> walk = [&](const std::string& w) {
      if (eval({"winfo", "class", w}) == "Listbox") return w;
      for (const std::string& c : app->interp().split(eval({"winfo", "children", w})))
        if (auto found = walk(c); !found.empty()) return found;
      return std::string();
    };
    return walk(content);
  }();
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(eval({listing, "get", "0"}), "타이머 → 타이머를 맞춰 복용하세요.");
  run(50ms);
  save_picture(app->interp(), ".", pictures() / "phrase-editor-window.png");

  // Typed work blocks an update until it is saved or cancelled.
  std::vector<std::string> entries;
  std::function<void(const std::string&)> collect = [&](const std::string& w) {
    if (eval({"winfo", "class", w}) == "TEntry") entries.push_back(w);
    for (const std::string& c : app->interp().split(eval({"winfo", "children", w})))
      collect(c);
  };
  collect(content);
  ASSERT_EQ(entries.size(), 2u);
  eval({entries[0], "insert", "0", "입고"});
  eval({entries[1], "insert", "0", "[제품명] 입고 예정일을 알려 주세요."});
  EXPECT_THROW(classic.ensure_update_ready(), ValueError);

  eval({find(content, "TButton", "저장"), "invoke"});
  const Json stored_phrases = stored()["phrases"];
  ASSERT_EQ(stored_phrases.size(), 2u);
  EXPECT_EQ(stored_phrases[1]["shortcut"], "입고");
  EXPECT_EQ(classic.settings()["phrases"], stored_phrases);
  EXPECT_EQ(classic.switch_text().get(), "자동완성 끄기");
  EXPECT_EQ(classic.status().get(),
            "문구 저장 완료 · 자동완성 켜짐. 다른 설정도 바꿨다면 저장하고 상주를 누르세요.");
  EXPECT_FALSE(classic.active_page().has_value());
  EXPECT_TRUE(classic.content_of("phrases").empty());
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ClassicPages, TheWindowOpensThePharmacyReferencePage) {
  velmora::testing::SharedService service([](const std::string& route, const Json&) -> Json {
    if (route == "coverage") return {{"builtAt", "2026-12-01T09:00:00+09:00"}};
    return Json::array();
  });
  auto& classic = start();
  classic.open_pharmacy_reference();
  const std::string content = classic.content_of(*classic.active_page());
  ASSERT_TRUE(run_until([&] { return !find(content, "TButton", "검색").empty(); }));
  run(50ms);
  save_picture(app->interp(), ".", pictures() / "pharmacy-reference-window.png");
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace velmora::classic_test
