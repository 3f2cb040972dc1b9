// On Windows the widget's own window is the native window.
#include <QWidget>

#include "qt/native_window.h"

namespace velmora::qt_native {

NativeWindow::NativeWindow(QWidget& widget) : widget_(widget) {}

NativeWindow::~NativeWindow() = default;

win32::HWND NativeWindow::handle() {
  return reinterpret_cast<win32::HWND>(widget_.winId());
}

void NativeWindow::hidden() {}

bool simulated_desktop() {
  return false;
}

}  // namespace velmora::qt_native
