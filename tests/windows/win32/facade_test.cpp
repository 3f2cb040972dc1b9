// The facade's contract: the chosen back end, and last-error values that
// belong to the thread that made the call.
#include <thread>

#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Drives the window, class, hotkey and foreground calls of the facade against the simulated
// desktop and checks both results and error codes. A failing call returns 0 or null and leaves its
// reason in GetLastError, so each check of the code must directly follow the call it belongs to.
// Windows made here use this procedure, which hands every message to the default handling through
// the installed back end.
LRESULT quiet_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

class FacadeTest : public SimTest {};

TEST_F(FacadeTest, SetApiInstallsTheGivenBackEnd) {
  EXPECT_EQ(&win32::api(), &api);
  auto other = std::make_shared<SimDesktop>();
  // From here the global accessor answers with the second desktop, while the fixture's own api
  // still refers to the first one.
  win32::set_api(other);
  EXPECT_EQ(&win32::api(), other.get());
}

TEST_F(FacadeTest, LastErrorBelongsToTheCallingThread) {
  WINDOWCLASS wc;
  wc.proc = &quiet_proc;
  wc.name = u"VelmoraMessages1";
  ASSERT_NE(api.RegisterClassW(&wc), 0);
  HWND hwnd = api.CreateWindowExW(0, u"VelmoraMessages1", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The combination is taken first so that the registration below must fail and leave an error on
  // this thread.
  sim.take_hotkey(MOD_ALT, VK_SPACE);

  ASSERT_EQ(api.RegisterHotKey(hwnd, 10, MOD_ALT | MOD_NOREPEAT, VK_SPACE), 0);
  // Another thread fails differently and succeeds in between.
  std::thread other([&] {
    // A made-up handle gives this thread an error different from the one waiting on the main
    // thread. If the value were shared, the clearing and the successful call that follow would
    // overwrite it.
    EXPECT_EQ(api.GetWindowThreadProcessId(reinterpret_cast<HWND>(0x7777), nullptr), 0u);
    EXPECT_EQ(api.GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    api.SetLastError(0);
    EXPECT_NE(api.RegisterWindowMessageW(u"TaskbarCreated"), 0u);
  });
  other.join();
  EXPECT_EQ(api.GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
}

TEST_F(FacadeTest, ClassAndWindowErrorsCarryWindowsCodes) {
  WINDOWCLASS wc;
  wc.proc = &quiet_proc;
  wc.name = u"VelmoraMessages2";
  ATOM atom = api.RegisterClassW(&wc);
  EXPECT_NE(atom, 0);
  // The name is already registered, so the second attempt returns 0 and the first registration
  // stays in force, as the window created below shows.
  EXPECT_EQ(api.RegisterClassW(&wc), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(api.CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr),
            nullptr);
  EXPECT_EQ(api.GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  HWND hwnd = api.CreateWindowExW(0, u"VelmoraMessages2", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  // A class can't go while a window uses it. Destroying the window first makes the same call
  // succeed.
  EXPECT_EQ(api.UnregisterClassW(u"VelmoraMessages2", nullptr), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_NE(api.DestroyWindow(hwnd), 0);
  EXPECT_EQ(api.IsWindow(hwnd), 0);
  EXPECT_NE(api.UnregisterClassW(u"VelmoraMessages2", nullptr), 0);
}

TEST_F(FacadeTest, InjectedFailureReportsItsCode) {
  sim.fail_next("RegisterClassW", 8);
  WINDOWCLASS wc;
  wc.proc = &quiet_proc;
  wc.name = u"VelmoraMessages3";
  EXPECT_EQ(api.RegisterClassW(&wc), 0);
  EXPECT_EQ(api.GetLastError(), 8u);
  EXPECT_NE(api.RegisterClassW(&wc), 0);  // only the next call fails
  // The injected failure counts as a call too: one refused and one successful make 2.
  EXPECT_EQ(sim.calls("RegisterClassW"), 2);
}

TEST_F(FacadeTest, WindowsOfOtherProgramsReportThreadAndProcess) {
  DWORD pid = sim.add_program(u"C:\\Apps\\Notepad.exe");
  HWND top = sim.add_window(pid, u"Notepad", RECT{0, 0, 500, 400});
  HWND edit = sim.add_edit(top, u"abc");
  DWORD owner = 0;
  // The return value is the thread and the out parameter the process. The child control reports
  // the same pair as its program.
  EXPECT_EQ(api.GetWindowThreadProcessId(edit, &owner), sim.program_thread(pid));
  EXPECT_EQ(owner, pid);
  EXPECT_EQ(api.GetParent(edit), top);
  EXPECT_EQ(api.GetForegroundWindow(), nullptr);
  // Focus goes to the child, but the foreground window is its top-level parent.
  sim.focus(edit);
  EXPECT_EQ(api.GetForegroundWindow(), top);
  // Removing the parent takes the child with it and leaves no foreground window.
  sim.remove_window(top);
  EXPECT_EQ(api.IsWindow(edit), 0);
  EXPECT_EQ(api.GetForegroundWindow(), nullptr);
}

TEST_F(FacadeTest, PopupShownWithoutActivationKeepsTheForeground) {
  HWND top = program_window();
  sim.focus(sim.add_edit(top, u""));
  WINDOWCLASS wc;
  wc.proc = &quiet_proc;
  wc.name = u"Popup";
  api.RegisterClassW(&wc);
  HWND popup = api.CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, u"Popup", u"", WS_POPUP, 0,
                                   0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // SWP_NOACTIVATE is what keeps the other program in front here. The rectangle is given as
  // position and size, so the bottom is 60 + 200 = 260.
  api.SetWindowPos(popup, HWND_TOPMOST, 50, 60, 300, 200, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EXPECT_EQ(api.GetForegroundWindow(), top);
  WindowState state = sim.window_state(popup);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.topmost);
  EXPECT_EQ(state.rect.left, 50);
  EXPECT_EQ(state.rect.bottom, 260);
  // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored. Only the missing SWP_NOACTIVATE
  // differs in effect on the foreground.
  api.SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_EQ(api.GetForegroundWindow(), popup);  // activation when not told otherwise
  api.DestroyWindow(popup);
}

TEST_F(FacadeTest, TheForegroundLockRefusesAProcessBehind) {
  HWND other = program_window();
  sim.activate(other);
  // Registering a program under this process's id makes the new window count as our own, which the
  // foreground rules depend on.
  HWND own = sim.add_window(sim.add_program(u"C:\\Velmora\\velmora.exe", api.GetCurrentProcessId()),
                            u"Own", RECT{0, 0, 100, 100});
  sim.activate(other);
  // The call comes from a process that isn't in front, so it is refused and the foreground stays
  // where it was.
  EXPECT_EQ(api.SetForegroundWindow(own), 0);
  EXPECT_EQ(api.GetForegroundWindow(), other);
  // Attached to the foreground thread, the call may move it.
  DWORD front = api.GetWindowThreadProcessId(other, nullptr);
  ASSERT_NE(api.AttachThreadInput(api.GetCurrentThreadId(), front, 1), 0);
  EXPECT_NE(api.SetForegroundWindow(own), 0);
  // Detaching undoes the shared input state but not the change of foreground, which is checked
  // afterwards.
  api.AttachThreadInput(api.GetCurrentThreadId(), front, 0);
  EXPECT_EQ(api.GetForegroundWindow(), own);
  // Once in front, this process may hand the foreground on.
  EXPECT_NE(api.SetForegroundWindow(other), 0);
}

}  // namespace
}  // namespace velmora::testing
