// The simulated desktop's stand-in window for a Qt top-level widget.
#include <QWidget>

#include "qt/native_window.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::qt_native {
namespace {

constexpr char16_t CLASS_NAME[] = u"VelmoraQtWindow";

win32::LRESULT stand_in_proc(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                             win32::LPARAM lp) {
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

NativeWindow::NativeWindow(QWidget& widget) : widget_(widget) {}

NativeWindow::~NativeWindow() {
  // A desktop installed after this window was made simply answers "no such window".
  if (stand_in_ != nullptr) win32::api().DestroyWindow(stand_in_);
}

win32::HWND NativeWindow::handle() {
  widget_.winId();
  win32::Api& api = win32::api();
  if (stand_in_ != nullptr && api.IsWindow(stand_in_)) return stand_in_;
  win32::WINDOWCLASS window_class;
  window_class.proc = &stand_in_proc;
  window_class.name = CLASS_NAME;
  api.RegisterClassW(&window_class);  // already registered on this desktop: fine
  stand_in_ = api.CreateWindowExW(0, CLASS_NAME, u"", win32::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
  return stand_in_;
}

void NativeWindow::hidden() {
  if (stand_in_ != nullptr) win32::api().ShowWindow(stand_in_, win32::SW_HIDE);
}

bool simulated_desktop() {
  return true;
}

}  // namespace velmora::qt_native
