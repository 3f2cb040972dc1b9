/*
 * Connects App to the two services it hosts by adapting App's methods to the interfaces they
 * expect. make_native gives the mode layer callbacks into App, and make_engine wraps an inline
 * engine that fetches settings through a callback and reports through StatusLine. Both results
 * refer to the App by reference, so the App must outlive them.
 */
#include "classic/desktop_services.h"

#include "engine/inline_assist.h"
#include "window/desktop_modern_native_layer.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_app {
namespace {

// The engine writes its state on the UI thread into the status line's variable.
class StatusLine final : public inline_assist::StatusCell {
 public:
  explicit StatusLine(App& app) : app_(app) {}
  std::string get() const override { return app_.status().get(); }
  void set(std::string value) override { app_.status().set(value); }

 private:
  App& app_;
};

inline_assist::Inline::Neighbours engine_parts() {
  inline_assist::Inline::Neighbours parts;
  parts.uia = std::make_shared<desktop_win32::EngineTextAccess>();
  return parts;
}

class InlineEngine final : public desktop_modern::Engine {
 public:
  explicit InlineEngine(App& app)
      : engine_(
            app.root(), [&app] { return app.settings(); }, std::make_shared<StatusLine>(app),
            engine_parts()) {
    // An optional hook from the host's options. It runs in the constructor body, when engine_ is
    // fully built, so it can already use the engine.
    if (app.options().attach_view) app.options().attach_view(app, engine_);
  }

  bool enabled() const override { return engine_.enabled(); }
  void set_enabled(bool enabled) override { engine_.set_enabled(enabled); }
  // The engine has no open flag; a phrase window that exists counts as open.
  bool phrase_window_open() const override { return engine_.phrase_window() != nullptr; }
  void close() override { engine_.close(); }

 private:
  inline_assist::Inline engine_;
};

}  // namespace

std::unique_ptr<desktop_modern::ModeLayer> make_native(App& app) {
  return std::make_unique<desktop_modern::NativeModeLayer>(
      app.root(),
      [&app](win32::HWND hwnd, const std::optional<std::string>& role) { app.invoke(hwnd, role); },
      [&app] { app.show_settings(); },
      [&app](const std::string& description) { app.interp().report(description); });
}

std::unique_ptr<desktop_modern::Engine> make_engine(App& app) {
  return std::make_unique<InlineEngine>(app);
}

}  // namespace velmora::desktop_app
