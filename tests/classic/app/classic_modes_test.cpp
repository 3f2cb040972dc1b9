// Mode hotkeys, the switch button and its notice, the tray, tab changes,
// update readiness and shutting down, through the window's own Native.
#include "settings/desktop_settings.h"
#include "tests/classic/app/classic_fixture.h"
#include "windows/win32/constants.h"

namespace velmora::classic_test {
namespace {

using namespace std::chrono_literals;
using ClassicModes = ClassicTest;

// Takes the notice's first child as its label; at(0) throws if the notice has no children.
std::string notice_text(desktop_app::App& window, const std::string& notice) {
  const auto children = window.interp().split(window.interp().eval({"winfo", "children", notice}));
  return window.interp().eval({children.at(0), "cget", "-text"});
}

TEST_F(ClassicModes, TheSwitchTogglesStoresAndShowsTheNotice) {
  Json record = desktop_app::DEFAULTS();
  record["role"] = "pharmacist";
  write_settings(record);
  auto& window = open();
  eval({window.button("switch"), "invoke"});
  EXPECT_TRUE(window.engine().enabled());
  EXPECT_EQ(stored()["enabled"], true);
  EXPECT_EQ(window.switch_text().get(), "자동완성 끄기");
  EXPECT_EQ(tray_tip(), u"벨모라 · 켜짐 · 클릭하여 설정");
  EXPECT_EQ(wm_state(), "withdrawn");
  ASSERT_EQ(window.notices().size(), 1u);
  const std::string on = window.notices()[0];
  EXPECT_EQ(notice_text(window, on), "약품 자동완성 켜짐");
  EXPECT_EQ(eval({on, "cget", "-background"}), "#173d30");
  EXPECT_EQ(eval({"wm", "overrideredirect", on}), "1");
  // (-topmost reads back as set only under a window manager.)
  // Top right: 35 pixels in from the screen's right edge, 45 down.
  window.interp().update();
  // The geometry reads "WxH+X+Y", and only the part from the first "+" is compared. On the 1366
  // pixel wide screen a notice 200 pixels wide would sit at 1366 - 200 - 35 = 1131, thus
  // "+1131+45".
  const int width = std::stoi(eval({"winfo", "reqwidth", on}));
  EXPECT_EQ(eval({"wm", "geometry", on}).substr(eval({"wm", "geometry", on}).find('+')),
            "+" + std::to_string(1366 - width - 35) + "+45");
  // What Windows would have been asked: no activation, no taskbar button, shown quietly.
  const auto state = desktop->window_state(window.notice_handle(on));
  // Masked to the two bits in question, so other extended styles do not matter.
  EXPECT_EQ(state.ex_style & (win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW),
            static_cast<win32::LONG_PTR>(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW));
  EXPECT_TRUE(state.visible);

  eval({window.button("switch"), "invoke"});
  EXPECT_FALSE(window.engine().enabled());
  EXPECT_EQ(stored()["enabled"], false);
  EXPECT_EQ(window.switch_text().get(), "자동완성 켜기");
  EXPECT_EQ(tray_tip(), u"벨모라 · 꺼짐 · 클릭하여 설정");
  // The second notice joins the first instead of replacing it, so the new one is at index 1.
  ASSERT_EQ(window.notices().size(), 2u);
  const std::string off = window.notices()[1];
  EXPECT_EQ(notice_text(window, off), "약품 자동완성 꺼짐 — 단축키로 다시 켜세요");
  EXPECT_EQ(eval({off, "cget", "-background"}), "#583737");

  // Each notice goes 2200 ms after it came.
  run(1500ms);
  EXPECT_EQ(window.notices().size(), 2u);
  // After 1500 ms both are still inside their 2200 ms; up to 2 s more takes the total to about
  // 3500 ms, past the end of both.
  EXPECT_TRUE(run_until([&] { return window.notices().empty(); }, 2s));
  EXPECT_FALSE(window.interp().exists(on));
  EXPECT_FALSE(window.interp().exists(off));
}

TEST_F(ClassicModes, HotkeysToggleTheirModeAndSwitchTheOther) {
  Json record = desktop_app::DEFAULTS();
  record["role"] = "pharmacist";
  write_settings(record);
  auto& window = open();
  // The pharmacist key (Alt+Space) toggles the stored mode.
  press_hotkey(win32::VK_MENU, win32::VK_SPACE);
  // The key press only reaches the simulated desktop; the mode changes when the window's loop
  // handles it, hence the wait.
  ASSERT_TRUE(run_until([&] { return window.engine().enabled(); }));
  EXPECT_EQ(stored()["role"], "pharmacist");
  // rfind with position 0 is a prefix test: the rest of the status line is left open.
  EXPECT_EQ(window.status().get().rfind("약사용 자동완성 켜짐", 0), 0u);
  // The physician key (Ctrl+Space) names the other mode: its tab is chosen,
  // and the edition keeps its own role in the record.
  press_hotkey(win32::VK_CONTROL, win32::VK_SPACE);
  ASSERT_TRUE(run_until([&] { return window.selected_role() == "physician"; }));
  // Gives the loop time for events the tab selection left pending before the tab, the record and
  // the notice are read.
  run(50ms);
  EXPECT_EQ(eval({window.mode_tabs(), "select"}), window.doctor_page());
  EXPECT_EQ(stored()["role"], desktop_app::DEFAULTS()["role"]);
  ASSERT_FALSE(window.notices().empty());
  // The wording of the notice is checked only where the default role is pharmacist; in other
  // editions it is enough that a notice came.
  if (desktop_app::DEFAULTS()["role"] == "pharmacist") {
    EXPECT_EQ(notice_text(window, window.notices().back()).rfind("약품 자동완성", 0), 0u);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicModes, TheEngineStateWinsOverTheStoredOne) {
  Json record = desktop_app::DEFAULTS();
  record["enabled"] = true;
  write_settings(record);
  auto& window = open();
  // Now the engine is off while the record says on. Toggling the stored value would end at off,
  // toggling the engine's ends at on, so the result shows which one was used.
  window.engine().set_enabled(false);
  window.invoke();
  EXPECT_TRUE(window.engine().enabled());
  EXPECT_EQ(stored()["enabled"], true);
}

TEST_F(ClassicModes, AFailedSwitchShowsTheWindowWithTheSentenceAndNoNotice) {
  auto& window = open();
  // A folder in place of the settings file makes the write fail. It is made after open(), so the
  // window itself starts normally.
  std::filesystem::create_directories(settings_file());
  window.invoke();
  EXPECT_EQ(window.status().get(), "켜짐/꺼짐 상태를 저장하지 못했습니다. 설정을 확인하세요.");
  EXPECT_EQ(wm_state(), "normal");
  // The engine and the button text both stay at off: a switch that cannot be stored does not take
  // effect halfway.
  EXPECT_FALSE(window.engine().enabled());
  EXPECT_TRUE(window.notices().empty());
  EXPECT_EQ(window.switch_text().get(), "자동완성 켜기");
}

TEST_F(ClassicModes, HidingGoesToTheTrayAndTheTrayBringsItBack) {
  auto& window = open();
  ASSERT_TRUE(window.native().tray_ok());
  eval({"wm", "protocol", ".", "WM_DELETE_WINDOW"});
  window.hide();
  EXPECT_EQ(wm_state(), "withdrawn");
  click_tray();
  ASSERT_TRUE(run_until([&] { return wm_state() == "normal"; }));
  EXPECT_TRUE(reports.empty());
}

TEST_F(ClassicModes, WithoutATrayIconHidingIconifies) {
  // Must come before open(), so that the window is built with no shell to take its tray icon.
  desktop->set_shell_running(false);
  auto& window = open();
  ASSERT_FALSE(window.native().tray_ok());
  // Without a window manager on the virtual display an iconified window
  // still reads "normal", so the window-manager requests are recorded.
  std::vector<std::string> requests;
  eval({"rename", "wm", "::velmora_test_wm"});
  window.interp().define("::wm", [&](const classic_tk::Args& args) {
    // For "wm iconify ." args[1] is the request and args[2] the window; calls about other windows
    // are forwarded but not recorded.
    if (args.size() > 2 && args[2] == ".") requests.push_back(args[1]);
    classic_tk::Args forwarded = args;
    forwarded[0] = "::velmora_test_wm";
    return classic_tk::Reply(window.interp().eval(forwarded));
  });
  window.hide();
  // Compared before wm_state() is called, because that query passes through the same recorder and
  // would add "state" to the list.
  EXPECT_EQ(requests, (std::vector<std::string>{"iconify"}));
  EXPECT_NE(wm_state(), "withdrawn");
  window.show_settings();
  // A switch still withdraws.
  requests.clear();
  window.invoke();
  EXPECT_EQ(requests.front(), "withdraw");
  EXPECT_EQ(wm_state(), "withdrawn");
}

TEST_F(ClassicModes, TabChangesWriteTheModeSentence) {
  Json record = desktop_app::DEFAULTS();
  record["role"] = "pharmacist";
  record["enabled"] = true;
  write_settings(record);
  auto& window = open();
  eval({window.mode_tabs(), "select", window.doctor_page()});
  window.interp().update();
  EXPECT_EQ(window.status().get(), "의사용 설정 · 저장하고 상주를 누르면 적용됩니다.");
  eval({window.mode_tabs(), "select", window.pharmacy_page()});
  window.interp().update();
  EXPECT_EQ(window.status().get(),
            "약사용 자동완성 켜짐 · 설정을 변경했다면 저장하고 상주를 누르세요.");
  // The whole record is compared: looking through the tabs changes the status line but stores
  // nothing.
  EXPECT_EQ(stored(), record);
}

TEST_F(ClassicModes, UpdatesWaitForGrabsAndUnsavedPages) {
  auto& window = open();
  EXPECT_NO_THROW(window.ensure_update_ready());
  bool unsaved = true;
  // The page reports unsaved work through its hook, which reads the local flag by reference.
  window.navigate("phrases", "내 단축어 · 문장", [&](const std::string& content) {
    window.hooks(content).has_unsaved_work = [&] { return unsaved; };
  });
  // Leaving the page does not drop its hook, so the refusal below comes while another page is
  // showing.
  window.go_back();
  try {
    window.ensure_update_ready();
    FAIL();
  } catch (const ValueError& refusal) {
    EXPECT_STREQ(
        refusal.what(),
        "작성 중인 개인 문구가 있습니다. 문구 화면에서 저장 또는 취소한 뒤 업데이트하세요.");
  }
  // The flag is still true here; the update is allowed because finishing the page ends its say,
  // not because the work was saved.
  window.finish_page("phrases");
  EXPECT_NO_THROW(window.ensure_update_ready());
  const std::string dialog = window.interp().path(".", "dialog");
  eval({"toplevel", dialog});
  // Tk refuses a grab on a window that is not yet viewable, so the dialog has to be mapped first.
  window.interp().update();
  eval({"grab", "set", dialog});
  try {
    window.ensure_update_ready();
    FAIL();
  } catch (const ValueError& refusal) {
    EXPECT_STREQ(refusal.what(), "열려 있는 입력창을 완료하거나 취소한 뒤 업데이트하세요.");
  }
  eval({"grab", "release", dialog});
}

TEST_F(ClassicModes, TheUpdateButtonChecksThroughTheWindowsMessageBoxes) {
  auto& window = open();
  eval({window.update_button(), "invoke"});
  // The fixture's checker finds no release, and its answer arrives through the loop. The assertion
  // also guards boxes[0] below.
  ASSERT_TRUE(run_until([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes[0].kind, "showinfo");
  EXPECT_EQ(boxes[0].title, "업데이트 확인");
  EXPECT_EQ(boxes[0].text.rfind("현재 최신 버전입니다.", 0), 0u);
  EXPECT_EQ(window.update_hint().get(), "최신 버전입니다");
  EXPECT_EQ(eval({window.update_button(), "cget", "-style"}), "TButton");
}

TEST_F(ClassicModes, TheQuitButtonClosesEverything) {
  auto& window = open();
  eval({window.button("quit"), "invoke"});
  // The App object still exists at this point, so the missing tray icon and hotkeys are the work
  // of quitting, not of the fixture's destructor.
  EXPECT_TRUE(window.closed());
  EXPECT_TRUE(desktop->tray_icons().empty());
  EXPECT_TRUE(desktop->hotkeys().empty());
}

}  // namespace
}  // namespace velmora::classic_test
