/*
 * Gives a Tk toplevel a second, zero-sized popup window made through the win32 layer, so code that
 * needs a window handle has one on the simulated desktop. The popup is made on the first call to
 * handle() and kept in stand_in_ for later calls. Showing and placing act on the popup first and
 * then repeat the change on the Tk toplevel with wm commands, so the two stay in step. Extended
 * style bits go to the popup alone.
 */
#include "classic/tk/native_window.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/platform/path_text.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::classic_tk {

namespace {

constexpr char16_t CLASS_NAME[] = u"VelmoraTkWindow";

win32::LRESULT stand_in_proc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                             win32::LPARAM lp) {
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

bool simulated_desktop() {
  return true;
}

NativeWindow::NativeWindow(Interp& interp, std::string toplevel)
    : interp_(interp), toplevel_(std::move(toplevel)) {}

NativeWindow::~NativeWindow() {
  // Still null when nothing ever asked for a handle, as creation is left to handle().
  if (stand_in_ != nullptr) win32::api().DestroyWindow(stand_in_);
}

win32::HWND NativeWindow::handle() {
  win32::Api& api = win32::api();
  // The IsWindow check covers a popup destroyed elsewhere: a stale handle is replaced by a new
  // window here.
  if (stand_in_ != nullptr && api.IsWindow(stand_in_)) return stand_in_;
  win32::WINDOWCLASS window_class;
  window_class.proc = &stand_in_proc;
  window_class.name = CLASS_NAME;
  api.RegisterClassW(&window_class);  // already registered on this desktop: fine
  // Without a visible style the popup starts hidden; show_no_activate or place_topmost reveals it.
  stand_in_ = api.CreateWindowExW(0, CLASS_NAME, u"", win32::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  return stand_in_;
}

win32::HWND NativeWindow::tk_handle() {
  return handle();
}

void NativeWindow::show_no_activate() {
  win32::api().ShowWindow(handle(), win32::SW_SHOWNOACTIVATE);
  // A toplevel that is withdrawn or iconified reports another state and is mapped; one already
  // normal is left as it is.
  if (interp_.eval({"wm", "state", toplevel_}) != "normal")
    interp_.eval({"wm", "deiconify", toplevel_});
}

void NativeWindow::place_topmost(int x, int y, int width, int height) {
  win32::api().SetWindowPos(handle(), win32::HWND_TOPMOST, x, y, width, height,
                            win32::SWP_NOACTIVATE | win32::SWP_SHOWWINDOW);
  // Builds Tk's geometry text: width 300, height 40, x 10, y 20 give "300x40+10+20". A negative x
  // of -5 becomes "+-5", which Tk reads as five pixels left of the screen's edge.
  interp_.eval({"wm", "geometry", toplevel_,
                std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) +
                    "+" + std::to_string(y)});
  interp_.eval({"wm", "attributes", toplevel_, "-topmost", "1"});
  if (interp_.eval({"wm", "state", toplevel_}) != "normal")
    interp_.eval({"wm", "deiconify", toplevel_});
}

void NativeWindow::hide() {
  // Tests the field instead of calling handle(), so hiding does not create a popup just to hide
  // it.
  if (stand_in_ != nullptr) win32::api().ShowWindow(stand_in_, win32::SW_HIDE);
  interp_.eval({"wm", "withdraw", toplevel_});
}

std::optional<std::string> set_window_icon(Interp& interp, const std::filesystem::path& icon) {
  // Tk reads no .ico outside Windows: the picture made beside it at build time.
  const std::filesystem::path picture = icon.parent_path() / "velmora-64.png";
  std::error_code error;
  // The error_code overload returns false instead of throwing, so a path that cannot be checked
  // also ends as nullopt.
  if (!std::filesystem::exists(picture, error)) return std::nullopt;
  std::string image =
      interp.eval({"image", "create", "photo", "-file", platform::path_text(picture)});
  interp.eval({"wm", "iconphoto", ".", "-default", image});
  // The result is the image's name in Tk, not a file path.
  return image;
}

void NativeWindow::add_ex_style(win32::LONG_PTR bits) {
  win32::Api& api = win32::api();
  const win32::HWND hwnd = handle();
  // Reads the present bits first and ORs the new ones in, so earlier extended styles survive.
  const win32::LONG_PTR style = api.GetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE);
  api.SetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE, style | bits);
}

}  // namespace velmora::classic_tk
