/*
 * Connects the controller to its Windows layer and its inline engine. Hotkeys and tray clicks come
 * in through the native layer's callbacks and go to the controller; the engine reads its settings
 * from the controller and the popup sends its changed options back there. The callbacks hold the
 * controller by reference, so it must outlive both parts.
 */
#include "window/desktop_modern_system_parts.h"

#include <iostream>

#include "engine/inline_assist.h"
#include "qt/desktop_modern_inline.h"
#include "window/desktop_modern_native_layer.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_modern {
namespace {

// Sets the text access and leaves the other neighbours at their defaults.
inline_assist::Inline::Neighbours engine_parts() {
  inline_assist::Inline::Neighbours parts;
  parts.uia = std::make_shared<desktop_win32::EngineTextAccess>();
  return parts;
}

class InlineEngine final : public Engine {
 public:
  // The settings go in as a function, not as a value, so the engine gets the controller's current
  // record whenever it asks.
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
  parts.native = std::make_unique<NativeModeLayer>(
      controller.root(),
      [&controller](win32::HWND, const std::optional<std::string>& role) {
        controller.invoke(role);
      },
      [&controller] { controller.show_settings(); },
      [](const std::string& description) { std::cerr << description << "\n"; });
  parts.engine = std::make_unique<InlineEngine>(controller);
  return parts;
}

}  // namespace velmora::desktop_modern
