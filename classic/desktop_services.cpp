#include "classic/desktop_services.h"

#include "engine/inline_assist.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/desktop/native.h"

namespace velmora::desktop_app {
namespace {

class NativeLayer final : public desktop_modern::ModeLayer {
 public:
  explicit NativeLayer(App& app)
      : native_(
            app.root(),
            [&app](win32::HWND hwnd, const std::optional<std::string>& role) {
              app.invoke(hwnd, role);
            },
            [&app] { app.show_settings(); },
            [&app](const std::string& description) { app.interp().report(description); }) {}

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
    if (app.options().attach_view) app.options().attach_view(app, engine_);
  }

  bool enabled() const override { return engine_.enabled(); }
  void set_enabled(bool enabled) override { engine_.set_enabled(enabled); }
  bool phrase_window_open() const override { return engine_.phrase_window() != nullptr; }
  void close() override { engine_.close(); }

 private:
  inline_assist::Inline engine_;
};

}  // namespace

std::unique_ptr<desktop_modern::ModeLayer> make_native(App& app) {
  return std::make_unique<NativeLayer>(app);
}

std::unique_ptr<desktop_modern::Engine> make_engine(App& app) {
  return std::make_unique<InlineEngine>(app);
}

}  // namespace velmora::desktop_app
