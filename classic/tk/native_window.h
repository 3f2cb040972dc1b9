#pragma once
// The Win32 calls the classic window makes on its own Tk toplevels
// (extended styles, no-activate showing, topmost placement). On Windows
// they take the frame window of the Tk toplevel; elsewhere Tk's ids are X11
// ids, so a facade window stands in for the frame and receives the same
// calls (the simulated desktop records them), while Tk's own geometry calls
// move and show the toplevel.
#include <filesystem>
#include <optional>
#include <string>

#include "classic/tk/tcl_interp.h"
#include "windows/win32/types.h"

namespace velmora::classic_tk {

// True where a facade window stands in for the Tk frame.
bool simulated_desktop();

// The root window's icon from the program's .ico (Windows) or the PNG made
// beside it (elsewhere); the Tk image it made, if any, to keep alive.
std::optional<std::string> set_window_icon(Interp& interp, const std::filesystem::path& icon);

class NativeWindow {
 public:
  // `toplevel` is the Tk path of a toplevel window.
  NativeWindow(Interp& interp, std::string toplevel);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // The frame handle: GetParent of the Tk window id, else the id itself;
  // the stand-in on the simulated desktop.
  win32::HWND handle();
  // The Tk window id itself (the client window); the stand-in likewise.
  win32::HWND tk_handle();
  // GetWindowLongPtrW / SetWindowLongPtrW at GWL_EXSTYLE with `bits` added.
  void add_ex_style(win32::LONG_PTR bits);
  // ShowWindow(SW_SHOWNOACTIVATE).
  void show_no_activate();
  // SetWindowPos(HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW).
  void place_topmost(int x, int y, int width, int height);
  // ShowWindow(SW_HIDE).
  void hide();

  const std::string& toplevel() const { return toplevel_; }

 private:
  Interp& interp_;
  std::string toplevel_;
  win32::HWND stand_in_ = nullptr;
};

}  // namespace velmora::classic_tk
