// The Win32 seam of the Tk toplevels: the calls land on a facade window of
// the simulated desktop, and Tk's own geometry moves and shows the window.
#include "classic/tk/native_window.h"

#include <gtest/gtest.h>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"

namespace velmora::classic_tk {
namespace {

// Drives a NativeWindow over a real Tk toplevel while the Win32 calls go to a simulated desktop,
// and compares both sides after each step. The desktop is installed before the window is made, and
// the toplevel starts withdrawn so that showing it is a visible change. The window is then styled,
// shown, placed and hidden in turn, and leaving the inner scope ends the wrapper.
TEST(NativeWindow, StylesAndPlacementReachTheDesktopAndTk) {
  auto desktop = std::make_shared<win32::SimDesktop>();
  win32::set_api(desktop);
  Interp interp;
  const std::string top = interp.path(".", "notice");
  interp.eval({"toplevel", top});
  interp.eval({"wm", "overrideredirect", top, "1"});
  interp.eval({"wm", "withdraw", top});
  {
    NativeWindow window(interp, top);
    ASSERT_TRUE(simulated_desktop());
    const win32::HWND hwnd = window.handle();
    EXPECT_EQ(window.handle(), hwnd);
    window.add_ex_style(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);
    window.show_no_activate();
    auto state = desktop->window_state(hwnd);
    EXPECT_EQ(state.ex_style & (win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW),
              static_cast<win32::LONG_PTR>(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW));
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(interp.eval({"wm", "state", top}), "normal");

    window.place_topmost(100, 120, 300, 200);
    // winfo reports geometry that Tk has already processed, so its events run before position and
    // size are compared.
    interp.update();
    state = desktop->window_state(hwnd);
    EXPECT_TRUE(state.topmost);
    EXPECT_EQ(state.rect.left, 100);
    EXPECT_EQ(state.rect.top, 120);
    EXPECT_EQ(interp.eval({"winfo", "rootx", top}), "100");
    EXPECT_EQ(interp.eval({"winfo", "rooty", top}), "120");
    EXPECT_EQ(interp.eval({"winfo", "width", top}), "300");
    EXPECT_EQ(interp.eval({"wm", "attributes", top, "-topmost"}), "1");

    window.hide();
    EXPECT_FALSE(desktop->window_state(hwnd).visible);
    EXPECT_EQ(interp.eval({"wm", "state", top}), "withdrawn");
  }
  // Counted while the interpreter is still alive, so its teardown cannot be the source of the
  // call.
  EXPECT_EQ(desktop->calls("DestroyWindow"), 1);
}

}  // namespace
}  // namespace velmora::classic_tk
