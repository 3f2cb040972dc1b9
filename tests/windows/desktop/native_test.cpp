/*
 * These tests run a complete Native on the simulated desktop and check its hidden window, tray
 * icon, event pump and clean-up. Input takes two steps: the simulator's pump() delivers window
 * messages, which only queue records, and ManualTimers::run() then fires the scheduled callback
 * that hands the records to the handlers. A test has to do both, in that order, before it looks at
 * calls or settings. Other tests make single system calls fail and check that nothing acquired
 * stays behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "tests/support/sandbox.h"
#include "windows/desktop/native.h"
#include "windows/desktop/timer_host.h"

namespace velmora::desktop_win32 {
namespace {

// A timer host the test advances by hand: each run() fires what is due now.
class ManualTimers : public TimerHost {
 public:
  // The delay is only recorded, never waited for; run() fires the callback whatever its value.
  void after(int milliseconds, std::function<void()> callback) override {
    delays.push_back(milliseconds);
    pending_.push_back(std::move(callback));
  }
  // Runs the callbacks scheduled so far (not the ones they schedule).
  void run() {
    // The list is moved out first because a callback may call after() again. Looping over pending_
    // itself would break when it grows, and a pump that reschedules itself would never let the
    // loop end.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& callback : due)
      callback();
  }
  std::size_t pending() const { return pending_.size(); }
  std::vector<int> delays;

 private:
  std::vector<std::function<void()>> pending_;
};

struct Call {
  win32::HWND target;
  std::optional<std::string> role;
  bool operator==(const Call&) const = default;
};

class NativeTest : public testing::DesktopTest {
 protected:
  // The empty text is no matter; the call is there to put the focus into a field of the other
  // program's window.
  NativeTest() { edit_ = typed_edit(u""); }

  // The handlers capture the fixture and write into its fields, so the returned Native must not
  // outlive the test.
  std::unique_ptr<Native> make() {
    return std::make_unique<Native>(
        timers,
        [this](win32::HWND target, const std::optional<std::string>& role) {
          // Fails once and before anything is recorded, so the failing press does not appear in
          // calls.
          if (throw_next) {
            throw_next = false;
            throw RuntimeError("handler failed");
          }
          calls.push_back({target, role});
        },
        [this] { ++settings; }, [this](const std::string& text) { reports.push_back(text); });
  }

  // The user presses Alt+K, registered as the main hotkey (id 1).
  void press_hotkey() {
    sim().key_down(win32::VK_MENU);
    sim().press('K');
    sim().key_up(win32::VK_MENU);
    sim().pump();
  }

  std::u16string tip() {
    // The placeholder makes a missing icon show up as a readable mismatch and avoids calling
    // back() on an empty list.
    const auto icons = sim().tray_icons();
    return icons.empty() ? u"<none>" : std::u16string(icons.back().szTip);
  }

  ManualTimers timers;
  std::vector<Call> calls;
  int settings = 0;
  bool throw_next = false;
  std::vector<std::string> reports;
  win32::HWND edit_ = nullptr;
};

TEST_F(NativeTest, AddsTheTrayIconAndSchedulesThePump) {
  auto native = make();
  EXPECT_TRUE(native->tray_ok());
  const auto icons = sim().tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].hWnd, native->hwnd());
  EXPECT_EQ(icons[0].uID, 1u);
  // 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together: 1 + 2 + 4.
  EXPECT_EQ(icons[0].uFlags, 7u);
  // 32769 is WM_APP + 1, a message number from the range left to applications.
  EXPECT_EQ(icons[0].uCallbackMessage, 32769u);
  EXPECT_NE(icons[0].hIcon, nullptr);
  EXPECT_EQ(tip(), u"벨모라 · 클릭하여 설정");
  // rfind from position 0 is a prefix test; the rest of the class name is left open.
  EXPECT_EQ(native->classname().rfind(u"VelmoraMessages", 0), 0u);
  EXPECT_EQ(timers.delays, std::vector<int>{40});
}

TEST_F(NativeTest, HotkeysReachTheHandlerFromThePump) {
  auto native = make();
  ASSERT_TRUE(api().RegisterHotKey(native->hwnd(), 1, win32::MOD_ALT | win32::MOD_NOREPEAT, 'K'));
  press_hotkey();
  press_hotkey();
  EXPECT_TRUE(calls.empty());  // the window procedure only queues
  timers.run();
  EXPECT_EQ(calls, (std::vector<Call>{{window(), std::nullopt}, {window(), std::nullopt}}));
  // One run handles both records and schedules exactly one new pump, not one for each record.
  EXPECT_EQ(timers.pending(), 1u);
}

TEST_F(NativeTest, ASuspendedHotkeyQueuesNothing) {
  auto native = make();
  ASSERT_TRUE(api().RegisterHotKey(native->hwnd(), 1, win32::MOD_ALT | win32::MOD_NOREPEAT, 'K'));
  press_hotkey();
  // Queued behind the hotkey, so the suspension has to pick records by kind and cannot simply
  // clear the queue.
  sim().click_tray(native->hwnd(), 1, win32::WM_LBUTTONUP);
  sim().pump();
  native->suspend_shortcuts(true);  // drops the queued hotkey, keeps the click
  press_hotkey();
  timers.run();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(settings, 1);

  native->suspend_shortcuts(false);
  press_hotkey();
  timers.run();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(NativeTest, TrayClicksOpenTheSettings) {
  auto native = make();
  for (win32::UINT code :
       {win32::WM_LBUTTONUP, win32::WM_RBUTTONUP, win32::NIN_BALLOONUSERCLICK, win32::WM_MOUSEMOVE,
        win32::WM_LBUTTONDOWN, win32::WM_LBUTTONDBLCLK, win32::NIN_BALLOONTIMEOUT})
    sim().click_tray(native->hwnd(), 1, code);
  sim().pump();
  timers.run();
  // Three of the seven codes count: the left release, the right release and the click on the
  // balloon. Reacting to the button press as well would open the settings twice for one click.
  EXPECT_EQ(settings, 3);
  EXPECT_TRUE(calls.empty());
}

TEST_F(NativeTest, ShellRestartAddsTheIconWithTheLatestTip) {
  auto native = make();
  native->tooltip("벨모라 · 자동완성 켜짐");
  sim().restart_shell();
  sim().pump();
  EXPECT_TRUE(native->tray_ok());
  // The icon returns with the text set last, not with the one it had at construction.
  EXPECT_EQ(tip(), u"벨모라 · 자동완성 켜짐");
}

TEST_F(NativeTest, IconWaitsForTheShell) {
  sim().set_shell_running(false);
  auto native = make();
  // A missing shell is no construction error: the instance exists without an icon and adds it when
  // the shell appears.
  EXPECT_FALSE(native->tray_ok());
  sim().restart_shell();
  sim().pump();
  EXPECT_TRUE(native->tray_ok());
  EXPECT_EQ(sim().tray_icons().size(), 1u);
}

TEST_F(NativeTest, TrayTextsAreCutInUtf16Units) {
  auto native = make();
  native->tooltip(std::string(200, 'a'));
  // The tip field holds 128 units, one of them for the terminating zero, so 127 letters remain.
  EXPECT_EQ(tip(), std::u16string(127, u'a'));

  // A pair that would straddle the cut is left out whole.
  native->tooltip(std::string(126, 'a') + "\U0001F600" + "b");
  // 126 letters and the pair make 128 units, one too many. Cutting at 127 would keep half of the
  // pair, so the text ends at 126.
  EXPECT_EQ(tip(), std::u16string(126, u'a'));

  native->notify(std::string(100, 't'), std::string(300, 'm'));
  const auto balloon = sim().tray_calls().back();
  EXPECT_EQ(balloon.message, win32::NIM_MODIFY);
  EXPECT_EQ(balloon.data.uFlags, win32::NIF_INFO);
  EXPECT_EQ(balloon.data.dwInfoFlags, win32::NIIF_INFO);
  // The title and message fields hold 64 and 256 units, again with one each for the terminating
  // zero.
  EXPECT_EQ(std::u16string(balloon.data.szInfoTitle), std::u16string(63, u't'));
  EXPECT_EQ(std::u16string(balloon.data.szInfo), std::u16string(255, u'm'));

  // A later tooltip does not show the balloon again.
  native->tooltip("tip");
  // The flags are back to 7, without NIF_INFO, which would present the stored balloon text once
  // more.
  EXPECT_EQ(sim().tray_calls().back().data.uFlags, 7u);
  EXPECT_EQ(tip(), u"tip");
}

TEST_F(NativeTest, AFailingHandlerDoesNotStopThePump) {
  auto native = make();
  ASSERT_TRUE(api().RegisterHotKey(native->hwnd(), 1, win32::MOD_ALT | win32::MOD_NOREPEAT, 'K'));
  throw_next = true;
  press_hotkey();
  sim().click_tray(native->hwnd(), 1, win32::WM_LBUTTONUP);
  sim().pump();
  timers.run();
  EXPECT_EQ(reports, std::vector<std::string>{"RuntimeError: handler failed"});
  EXPECT_EQ(settings, 1);  // the record after the failing one still ran
  ASSERT_EQ(timers.pending(), 1u);

  press_hotkey();
  timers.run();
  // The handler works normally again, and only this second press was recorded.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(timers.pending(), 1u);
}

// Points the program folder at a temporary one holding the given icon file.
class IconFolder {
 public:
  explicit IconFolder(std::string_view bytes) : previous_(app_paths::root()) {
    // The root has to be switched before the write, so that the icon path leads into the temporary
    // folder.
    app_paths::set_root_for_testing(folder_.path());
    velmora::testing::write_file(release_info::icon(), bytes);
  }
  // The body runs before the members are destroyed, so the old root is back before the temporary
  // folder goes away.
  ~IconFolder() { app_paths::set_root_for_testing(previous_); }

 private:
  velmora::testing::TempDir folder_;
  std::filesystem::path previous_;
};

TEST_F(NativeTest, CloseRemovesEverythingAndDropsQueuedRecords) {
  // With an unreadable file the shared system icon is in use, which the DestroyIcon check below
  // relies on.
  IconFolder unreadable("not an icon");
  auto native = make();
  const win32::HWND hwnd = native->hwnd();
  ASSERT_TRUE(api().RegisterHotKey(hwnd, 1, win32::MOD_ALT | win32::MOD_NOREPEAT, 'K'));
  press_hotkey();
  native->close();
  // The callback scheduled before close still fires. It must neither deliver the queued hotkey nor
  // schedule another pump.
  timers.run();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(timers.pending(), 0u);
  EXPECT_TRUE(sim().tray_icons().empty());
  EXPECT_FALSE(api().IsWindow(hwnd));
  EXPECT_TRUE(sim().hotkeys().empty());
  EXPECT_EQ(sim().calls("DestroyIcon"), 0);  // the shared system icon is never destroyed
  // The class is gone too: it can be registered again.
  win32::WINDOWCLASS again;
  again.proc = [](win32::HWND h, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
    return win32::api().DefWindowProcW(h, m, w, l);
  };
  again.name = native->classname().c_str();
  EXPECT_NE(api().RegisterClassW(&again), 0);
}

TEST_F(NativeTest, TheProgramIconIsUsedAndFreed) {
  // The explicit length of 6 is needed because the bytes begin with a zero, where a plain C string
  // would already end.
  IconFolder folder(std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0'));
  auto native = make();
  const win32::HICON icon = sim().tray_icons().at(0).hIcon;
  native->close();
  // An icon loaded from the file belongs to Native, which has to free it, unlike the shared system
  // icon.
  EXPECT_TRUE(sim().icon_destroyed(icon));
}

TEST_F(NativeTest, AnUnreadableIconFileFallsBackToTheSystemIcon) {
  IconFolder folder("not an icon");
  auto native = make();
  EXPECT_EQ(sim().tray_icons().at(0).hIcon, api().LoadIconW(nullptr, win32::IDI_APPLICATION));
  native->close();
  EXPECT_EQ(sim().calls("DestroyIcon"), 0);
}

TEST_F(NativeTest, ConstructionFailuresAreOsErrors) {
  sim().fail_next("RegisterClassW", win32::ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_THROW(make(), OsError);
  // This time the class registration succeeds and the window fails, one step later than above.
  sim().fail_next("CreateWindowExW", win32::ERROR_INVALID_PARAMETER);
  try {
    make();
    FAIL() << "no error";
  } catch (const OsError& error) {
    // 87 is the value of ERROR_INVALID_PARAMETER, so the system's error code reaches the message.
    EXPECT_NE(std::string(error.what()).find("[WinError 87]"), std::string::npos);
  }
  EXPECT_TRUE(sim().tray_icons().empty());
  EXPECT_TRUE(timers.delays.empty());
}

// A timer host that refuses (the UI-thread rule) makes construction fail
// after the window, its class and the tray icon exist: all of it goes again.
TEST_F(NativeTest, ALateConstructionFailureReleasesWhatWasAcquired) {
  class RefusingTimers : public TimerHost {
   public:
    void after(int, std::function<void()>) override {
      throw RuntimeError("UI timers must be scheduled on the UI thread");
    }
  } refusing;
  // Empty handlers are enough, since construction fails before any record could reach them.
  EXPECT_THROW(Native(refusing, {}, {}), RuntimeError);
  EXPECT_TRUE(sim().tray_icons().empty());
  EXPECT_EQ(sim().calls("DestroyWindow"), 1);
  EXPECT_EQ(sim().calls("UnregisterClassW"), 1);
  // The shell restarting later reaches no freed instance.
  sim().restart_shell();
  EXPECT_EQ(sim().pump(), 0);
}

}  // namespace
}  // namespace velmora::desktop_win32
