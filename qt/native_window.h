#pragma once
// The platform window behind a top-level Qt widget, as the platform facade
// names it. On Windows it is the widget's own window; on the simulated
// desktop a facade window stands in for it, so that the calls made on it
// (styles, placement) land where tests and the rest of the desktop see them.
#include "windows/win32/types.h"

class QWidget;

namespace velmora::qt_native {

// True where facade windows stand in for Windows' own (the simulated
// desktop): Qt's native key codes are then the window system's, not Windows
// virtual keys, and nothing draws the facade's tray icon.
bool simulated_desktop();

class NativeWindow {
 public:
  explicit NativeWindow(QWidget& widget);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // The handle, creating the native window when it does not exist yet.
  win32::HWND handle();
  // Qt hid the widget (Windows hides its own window; a stand-in follows).
  void hidden();

 private:
  QWidget& widget_;
  win32::HWND stand_in_ = nullptr;
};

}  // namespace velmora::qt_native
