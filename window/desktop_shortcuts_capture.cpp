/*
 * Adapts the engine's shortcut capture to the CaptureSource interface, so the dialog can use it
 * without knowing the engine class. The factory turns an integer window handle into a capture
 * owned by the caller, and each call is forwarded unchanged.
 */
#include "window/desktop_shortcuts_capture.h"

#include "engine/inline_assist_capture.h"

namespace velmora::desktop_shortcuts {
namespace {

class SystemCapture final : public CaptureSource {
 public:
  explicit SystemCapture(std::intptr_t window) : capture_(reinterpret_cast<win32::HWND>(window)) {}
  // Dropping the object also ends the capture, even when the owner never called close().
  ~SystemCapture() override { capture_.close(); }
  void set_enabled(bool enabled) override { capture_.set_enabled(enabled); }
  std::optional<inline_assist::KeyEvent> take_event() override { return capture_.take_event(); }
  void close() override { capture_.close(); }

 private:
  inline_assist::ShortcutCapture capture_;
};

}  // namespace

std::unique_ptr<CaptureSource> system_capture(std::intptr_t window) {
  return std::make_unique<SystemCapture>(window);
}

}  // namespace velmora::desktop_shortcuts
