/*
 * Checks that messages queued in the simulated Windows API reach window procedures through the Qt
 * event loop. The pump takes messages off the queue and dispatches them; Native's procedure turns
 * hotkey and tray messages into handler calls, which the fixture records. Tests that register
 * their own window class post raw message numbers instead, to watch draining, stopping and thrown
 * errors directly. QTest::qWaitFor runs the loop while it waits.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt/desktop_qt_host.h"
#include "qt/desktop_qt_pump.h"
#include "tests/windows/desktop/desktop_fixture.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_qt_host {
namespace {

// The running program's loop: the Qt host runs Native's 40 ms poll and the
// pump hands the facade's messages to Native's window procedure.
class PumpTest : public desktop_win32::testing::DesktopTest {
 protected:
  std::unique_ptr<desktop_win32::Native> make() {
    return std::make_unique<desktop_win32::Native>(
        host,
        [this](win32::HWND, const std::optional<std::string>& role) {
          // A hotkey that comes without a role is recorded as "main".
          hotkeys.push_back(role.value_or("main"));
        },
        [this] { ++settings; });
  }

  // A fixture member, so it outlives the Native that each test builds on it and closes.
  QtEventHost host;
  std::vector<std::string> hotkeys;
  int settings = 0;
};

TEST_F(PumpTest, HotkeysAndTrayClicksReachTheHandlersThroughTheQtLoop) {
  auto native = make();
  MessagePump pump;
  ASSERT_TRUE(api().RegisterHotKey(native->hwnd(), 1, win32::MOD_ALT | win32::MOD_NOREPEAT, 'K'));
  // Alt is held around the K press, because the hotkey matches only with its modifier down.
  sim().key_down(win32::VK_MENU);
  sim().press('K');
  sim().key_up(win32::VK_MENU);
  sim().click_tray(native->hwnd(), 1, win32::WM_LBUTTONUP);
  // Waits for both results together, so the order in which they arrive doesn't matter.
  EXPECT_TRUE(QTest::qWaitFor([&] { return settings == 1 && hotkeys.size() == 1; }, 3000));
  EXPECT_EQ(hotkeys, std::vector<std::string>{"main"});
  native->close();
}

TEST_F(PumpTest, TaskbarCreatedAddsTheIconAgain) {
  // With no shell running the icon can't be added at first; the restart is what triggers the
  // second attempt. Exactly one icon must result.
  sim().set_shell_running(false);
  auto native = make();
  MessagePump pump;
  EXPECT_FALSE(native->tray_ok());
  sim().restart_shell();
  EXPECT_TRUE(QTest::qWaitFor([&] { return native->tray_ok(); }, 3000));
  EXPECT_EQ(sim().tray_icons().size(), 1u);
  native->close();
}

win32::LRESULT failing_proc(win32::HWND, win32::UINT msg, win32::WPARAM, win32::LPARAM) {
  if (msg == 0x8001) throw RuntimeError("window procedure failed");
  return 0;
}

TEST_F(PumpTest, AFailingWindowProcedureDoesNotStopThePass) {
  win32::WINDOWCLASS windowclass;
  windowclass.proc = &failing_proc;
  windowclass.name = u"PumpTestWindow";
  ASSERT_NE(api().RegisterClassW(&windowclass), 0);
  const win32::HWND hwnd = api().CreateWindowExW(0, u"PumpTestWindow", u"", 0, 0, 0, 0, 0, nullptr,
                                                 nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  MessagePump pump;
  // Stopped so that only the explicit drain() calls below take messages, which makes their counts
  // exact.
  pump.stop();
  api().PostMessageW(hwnd, 0x8001, 0, 0);
  api().PostMessageW(hwnd, 0x8002, 0, 0);
  ::testing::internal::CaptureStderr();
  // The message whose procedure threw counts as handled too, and the one behind it is still
  // dispatched. The error ends up on stderr.
  EXPECT_EQ(pump.drain(), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("RuntimeError: window procedure failed"),
            std::string::npos);
  EXPECT_EQ(pump.drain(), 0);
  api().DestroyWindow(hwnd);
}

// A window procedure is a plain function pointer without access to the fixture, so the messages go
// into a static list. It outlives a test and must be cleared before use.
std::vector<win32::UINT>& received() {
  static std::vector<win32::UINT> messages;
  return messages;
}

win32::LRESULT recording_proc(win32::HWND, win32::UINT msg, win32::WPARAM, win32::LPARAM) {
  received().push_back(msg);
  return 0;
}

TEST_F(PumpTest, APostedMessageWakesTheLoopWithoutPolling) {
  win32::WINDOWCLASS windowclass;
  windowclass.proc = &recording_proc;
  windowclass.name = u"PumpWakeWindow";
  ASSERT_NE(api().RegisterClassW(&windowclass), 0);
  const win32::HWND hwnd = api().CreateWindowExW(0, u"PumpWakeWindow", u"", 0, 0, 0, 0, 0, nullptr,
                                                 nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  received().clear();
  api().PostMessageW(hwnd, 0x8004, 0, 0);  // before the pump: taken at its start
  MessagePump pump;
  EXPECT_TRUE(pump.notified());
  EXPECT_TRUE(QTest::qWaitFor([] { return received().size() == 1; }, 3000));
  // Posting from another thread only queues the message; the pump has to wake the loop's thread,
  // which runs the procedure. The list is therefore touched by one thread and needs no lock.
  std::thread poster([&] { api().PostMessageW(hwnd, 0x8005, 0, 0); });
  poster.join();
  EXPECT_TRUE(QTest::qWaitFor([] { return received().size() == 2; }, 3000));
  EXPECT_EQ(received(), (std::vector<win32::UINT>{0x8004, 0x8005}));
  pump.stop();
  EXPECT_FALSE(pump.running());
  api().PostMessageW(hwnd, 0x8006, 0, 0);
  QTest::qWait(30);
  EXPECT_EQ(received().size(), 2u);  // stopped: nothing drains
  // The message posted after stop() stayed in the queue, and draining by hand still works.
  EXPECT_EQ(pump.drain(), 1);
  api().DestroyWindow(hwnd);
}

}  // namespace
}  // namespace velmora::desktop_qt_host
