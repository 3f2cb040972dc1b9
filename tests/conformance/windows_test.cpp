// Window classes, styles, owners, ids, per-thread last errors, message-only
// windows and the "TaskbarCreated" broadcast.
#include <atomic>
#include <thread>

#include "tests/conformance/fixture.h"

namespace conformance {
namespace {

using namespace win32;

// Follows window classes and windows through their life and checks the result and last error at
// the steps that must fail. Windows come from the fixture's window() or from CreateWindowExW with
// a class the fixture registered. Later cases look at messages: one that a custom procedure
// answers directly, and posted ones that wait in the thread's queue until PeekMessageW takes them
// out. Last errors belong to a thread, so they are read right after the call that set them.
TEST_F(ConformanceTest, ClassesRegisterOnceAndOutliveNoWindow) {
  std::u16string name = window_class();
  WINDOWCLASS again;
  again.proc = default_procedure;
  again.name = name.c_str();
  EXPECT_EQ(api->RegisterClassW(&again), 0);
  EXPECT_EQ(api->GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND hwnd =
      api->CreateWindowExW(0, name.c_str(), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // A class cannot go while a window of it exists. The same call succeeds below, once the window
  // has been destroyed.
  EXPECT_FALSE(api->UnregisterClassW(name.c_str(), nullptr));
  EXPECT_EQ(api->GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(api->DestroyWindow(hwnd));
  EXPECT_FALSE(api->IsWindow(hwnd));
  // The handle is already dead, so a second destroy must fail and not pass silently.
  EXPECT_FALSE(api->DestroyWindow(hwnd));
  EXPECT_TRUE(api->UnregisterClassW(name.c_str(), nullptr));
  EXPECT_FALSE(api->UnregisterClassW(name.c_str(), nullptr));
  EXPECT_EQ(api->GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// Windows answers ERROR_CANNOT_FIND_WND_CLASS and ERROR_INVALID_WINDOW_HANDLE
// here; Wine 8 answers ERROR_CLASS_DOES_NOT_EXIST and ERROR_ACCESS_DENIED.
// The case expects Windows and runs on the simulated desktop only.
TEST_F(ConformanceTest, UnknownClassesAndDestroyedWindowsAreNamedInTheLastError) {
  if (!on_sim()) GTEST_SKIP() << "Wine 8 reports other error codes than Windows here";
  EXPECT_EQ(api->CreateWindowExW(0, u"VelmoraNoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr),
            nullptr);
  EXPECT_EQ(api->GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  HWND hwnd = window();
  api->DestroyWindow(hwnd);
  EXPECT_FALSE(api->DestroyWindow(hwnd));
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ConformanceTest, StylesReadBackAndChange) {
  HWND hwnd = window(WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
  EXPECT_NE(static_cast<DWORD>(api->GetWindowLongW(hwnd, GWL_STYLE)) & WS_POPUP, 0u);
  // Kept whole and not just masked, because the old value returned by the change below is compared
  // with all of it.
  auto ex = static_cast<DWORD>(api->GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  EXPECT_EQ(ex & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);

  LONG_PTR previous = api->SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_TOPMOST);
  EXPECT_EQ(static_cast<DWORD>(previous), ex);
  // SetWindowPos, not the style bit, makes a window topmost.
  EXPECT_TRUE(
      api->SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_NE(static_cast<DWORD>(api->GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
}

TEST_F(ConformanceTest, GetParentNamesParentsAndPopupOwnersOnly) {
  HWND owner = window();
  HWND popup = window(WS_POPUP, 0, owner);
  // Has an owner but neither WS_POPUP nor WS_CHILD. GetParent reports owners for popups alone, so
  // this window gives null although it is owned.
  HWND owned = window(0, 0, owner);
  HWND child = window(WS_CHILD, 0, owner);
  EXPECT_EQ(api->GetParent(popup), owner);
  EXPECT_EQ(api->GetParent(owned), nullptr);
  EXPECT_EQ(api->GetParent(child), owner);
  EXPECT_EQ(api->GetParent(owner), nullptr);
}

TEST_F(ConformanceTest, WindowsBelongToTheirThreadAndProcess) {
  HWND hwnd = window();
  DWORD pid = 0;
  // The thread id is the return value and the process id comes through the pointer. For a
  // destroyed window the return value is 0.
  EXPECT_EQ(api->GetWindowThreadProcessId(hwnd, &pid), api->GetCurrentThreadId());
  EXPECT_EQ(pid, api->GetCurrentProcessId());
  api->DestroyWindow(hwnd);
  pid = 77;
  EXPECT_EQ(api->GetWindowThreadProcessId(hwnd, &pid), 0u);
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ConformanceTest, LastErrorBelongsToTheCallingThread) {
  // Both threads set their value while the other runs; starting and
  // joining a thread are system calls that may reset it, so nothing but
  // spinning happens in between.
  std::atomic<int> stage{0};
  DWORD other = 0;
  std::thread peer([&] {
    Api& same = win32::api();
    // Waits for stage 1, which says the main thread has set its error. Stage 2 says this thread
    // has set its own, and stage 3 that the main thread has read its value back.
    while (stage.load() != 1) {
    }
    same.SetLastError(ERROR_INVALID_PARAMETER);
    stage.store(2);
    while (stage.load() != 3) {
    }
    other = same.GetLastError();
  });
  api->SetLastError(ERROR_ACCESS_DENIED);
  stage.store(1);
  while (stage.load() != 2) {
  }
  // Read while the peer's own error is already set, and before stage 3 and the join, which could
  // disturb it. The comparison waits until both threads are done.
  DWORD mine = api->GetLastError();
  stage.store(3);
  // The join also makes the peer's write to other visible here, since other is a plain variable
  // and not an atomic.
  peer.join();
  EXPECT_EQ(mine, ERROR_ACCESS_DENIED);
  EXPECT_EQ(other, ERROR_INVALID_PARAMETER);
}

// Adds wp to 42 for one private message and passes the rest to the default procedure. Creating a
// window sends messages of its own, and the default answers to them let the creation succeed.
LRESULT answer_42(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP + 7) return 42 + static_cast<LRESULT>(wp);
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(ConformanceTest, SendMessageTimeoutReturnsTheProcedureResult) {
  std::u16string name = window_class(answer_42);
  HWND hwnd =
      api->CreateWindowExW(0, name.c_str(), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // 42 + 8 = 50: both the argument and the result make the trip.
  EXPECT_EQ(send(hwnd, WM_APP + 7, 8), 50);
  ULONG_PTR result = 0;
  // A made-up handle value that should name no window, so the call returns 0 at once and does not
  // use up its 100 ms.
  EXPECT_EQ(api->SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x1234)), WM_NULL,
                                     0, 0, SMTO_ABORTIFHUNG, 100, &result),
            0);
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  api->DestroyWindow(hwnd);
}

TEST_F(ConformanceTest, RegisteredMessagesAreSharedAndCaseInsensitive) {
  UINT taskbar = api->RegisterWindowMessageW(u"TaskbarCreated");
  // Registered messages get numbers from 0xC000 to 0xFFFF, above the WM_APP range, so they cannot
  // collide with the private messages used in these cases.
  EXPECT_GE(taskbar, 0xC000u);
  EXPECT_LE(taskbar, 0xFFFFu);
  EXPECT_EQ(api->RegisterWindowMessageW(u"TaskbarCreated"), taskbar);
  EXPECT_EQ(api->RegisterWindowMessageW(u"taskbarcreated"), taskbar);
  EXPECT_NE(api->RegisterWindowMessageW(u"VelmoraConformanceOther"), taskbar);
}

TEST_F(ConformanceTest, BroadcastReachesTopLevelWindowsButNotMessageOnlyOnes) {
  UINT taskbar = api->RegisterWindowMessageW(u"TaskbarCreated");
  HWND top = window();
  // HWND_MESSAGE in the parent's place makes the window message-only: it is not a top-level window
  // and broadcasts pass it by.
  HWND message_only = window(0, 0, HWND_MESSAGE);
  EXPECT_EQ(api->GetParent(message_only), nullptr);
  ASSERT_TRUE(api->PostMessageW(HWND_BROADCAST, taskbar, 0, 0));
  MSG msg;
  // The same number as lower and upper bound lets through this message and skips whatever else is
  // queued for the window.
  EXPECT_TRUE(api->PeekMessageW(&msg, top, taskbar, taskbar, PM_REMOVE));
  EXPECT_FALSE(api->PeekMessageW(&msg, message_only, taskbar, taskbar, PM_REMOVE));
}

TEST_F(ConformanceTest, MessageOnlyWindowsReceivePostedMessages) {
  HWND message_only = window(0, 0, HWND_MESSAGE);
  ASSERT_TRUE(api->PostMessageW(message_only, WM_APP + 3, 5, 6));
  MSG msg;
  // Two zeros mean no filter, so the posted message must be the first one waiting for this window.
  ASSERT_TRUE(api->PeekMessageW(&msg, message_only, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, message_only);
  EXPECT_EQ(msg.message, WM_APP + 3);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(msg.lParam, 6);
}

}  // namespace
}  // namespace conformance
