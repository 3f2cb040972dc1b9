#pragma once
// The Windows layer behind the controller's ModeLayer, for both windows:
// each passes the Native its own hotkey, settings and error handlers.
#include <utility>

#include "window/desktop_modern_controller_parts.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_modern {

class NativeModeLayer final : public ModeLayer {
 public:
  template <typename... NativeArgs>
  explicit NativeModeLayer(NativeArgs&&... args) : native_(std::forward<NativeArgs>(args)...) {}

  bool tray_ok() const override { return native_.tray_ok(); }
  void bind_modes(const Json& physician, const Json& pharmacist) override {
    native_.bind_modes(physician, pharmacist);
  }
  void suspend_shortcuts(bool suspended) override { native_.suspend_shortcuts(suspended); }
  void tooltip(std::string_view text) override { native_.tooltip(text); }
  void notify(std::string_view title, std::string_view message) override {
    native_.notify(title, message);
  }
  std::size_t registered_modes() const override {
    return const_cast<desktop_win32::Native&>(native_).modes().mode_bindings().size();
  }
  void close() override { native_.close(); }

 private:
  desktop_win32::Native native_;
};

}  // namespace velmora::desktop_modern
