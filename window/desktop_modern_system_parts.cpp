#include "window/desktop_modern_system_parts.h"

#include <iostream>

#include "engine/inline_assist.h"
#include "qt/desktop_modern_inline.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_modern {
namespace {

class NativeLayer final : public ModeLayer {
 public:
  explicit NativeLayer(Controller& controller)
      : native_(
            controller.root(),
            [&controller](win32::HWND, const std::optional<std::string>& role) {
              controller.invoke(role);
            },
            [&controller] { controller.show_settings(); },
            [](const std::string& description) { std::cerr << description << "\n"; }) {}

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

inline_assist::Inline::Neighbours engine_parts() {
  inline_assist::Inline::Neighbours parts;
  parts.uia = std::make_shared<desktop_win32::EngineTextAccess>();
  return parts;
}

class InlineEngine final : public Engine {
 public:
  explicit InlineEngine(Controller& controller)
      : engine_(
            controller.root(), [&controller] { return controller.settings(); }, controller.status,
            engine_parts()) {
    // One popup per run; it saves its own size and font steps through the
    // controller, and the engine deletes it when it closes.
    auto* popup = new desktop_modern_inline::InlineView(
        [&controller](const Json& changes) { controller.set_popup_options(changes); });
    engine_.set_modern_view(popup->port());
  }

  bool enabled() const override { return engine_.enabled(); }
  void set_enabled(bool enabled) override { engine_.set_enabled(enabled); }
  bool phrase_window_open() const override { return engine_.phrase_window() != nullptr; }
  void close() override { engine_.close(); }

 private:
  inline_assist::Inline engine_;
};

}  // namespace

Controller::Parts system_parts(Controller& controller) {
  Controller::Parts parts;
  parts.native = std::make_unique<NativeLayer>(controller);
  parts.engine = std::make_unique<InlineEngine>(controller);
  return parts;
}

}  // namespace velmora::desktop_modern
