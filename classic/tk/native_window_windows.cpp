/*
 * Works directly on the real window that Tk made for a toplevel. Each operation asks Tk for the
 * window id again, steps up to the parent window where there is one, and hands that handle to the
 * win32 layer. No handle is stored, so the destructor has nothing to release.
 */
#include "classic/tk/native_window.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/platform/path_text.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::classic_tk {

bool simulated_desktop() {
  return false;
}

NativeWindow::NativeWindow(Interp& interp, std::string toplevel)
    : interp_(interp), toplevel_(std::move(toplevel)) {}

NativeWindow::~NativeWindow() = default;

win32::HWND NativeWindow::tk_handle() {
  const std::string id = interp_.eval({"winfo", "id", toplevel_});
  // Base 0 lets strtoull accept the "0x" prefix that winfo id puts before its hexadecimal digits.
  return reinterpret_cast<win32::HWND>(std::strtoull(id.c_str(), nullptr, 0));
}

win32::HWND NativeWindow::handle() {
  const win32::HWND own = tk_handle();
  // On Windows Tk wraps a toplevel's own window in an outer frame window, which carries the
  // position, topmost state and extended styles. Without a parent the inner window itself is used.
  win32::HWND parent = win32::api().GetParent(own);
  return parent != nullptr ? parent : own;
}

void NativeWindow::show_no_activate() {
  win32::api().ShowWindow(handle(), win32::SW_SHOWNOACTIVATE);
}

void NativeWindow::place_topmost(int x, int y, int width, int height) {
  win32::api().SetWindowPos(handle(), win32::HWND_TOPMOST, x, y, width, height,
                            win32::SWP_NOACTIVATE | win32::SWP_SHOWWINDOW);
}

void NativeWindow::hide() {
  win32::api().ShowWindow(handle(), win32::SW_HIDE);
}

std::optional<std::string> set_window_icon(Interp& interp, const std::filesystem::path& icon) {
  // With -default the icon also serves toplevels that have none of their own.
  interp.eval({"wm", "iconbitmap", ".", "-default", platform::path_text(icon)});
  return platform::path_text(icon);
}

void NativeWindow::add_ex_style(win32::LONG_PTR bits) {
  win32::Api& api = win32::api();
  const win32::HWND hwnd = handle();
  const win32::LONG_PTR style = api.GetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE);
  api.SetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE, style | bits);
}

}  // namespace velmora::classic_tk
