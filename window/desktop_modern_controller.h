#pragma once
// The one object that ties the settings record, the mode hotkeys and tray
// icon, the engine and the main window together. Every settings write of
// the window goes through persist; the mode hotkeys reach invoke.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/json.h"
#include "qt/desktop_qt_host.h"
#include "updates/ui/update_host.h"
#include "window/desktop_modern_controller_parts.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

class Controller final : public AppController, public desktop_updates::UpdateHost {
 public:
  struct Parts {
    std::unique_ptr<ModeLayer> native;
    std::unique_ptr<Engine> engine;
  };
  // Builds the Windows layer and the engine for a controller that is not in
  // test mode (the hotkey callback is invoke, the tray's show_settings).
  using PartsMaker = std::function<Parts(Controller&)>;
  // Starts the update checks of a controller that is not in test mode: the
  // program-update checker and the one dictionary-update check.
  using UpdatesStarter = std::function<void(Controller&)>;

  struct Options {
    bool testing = false;
    std::optional<std::filesystem::path> settings_path;  // default: SETTINGS()
    PartsMaker make_parts;                               // required unless testing
    UpdatesStarter start_updates;                        // none: no update checks
  };

  explicit Controller(Options options);
  ~Controller() override;

  // The host interface of the pages.
  const Json& settings() const override { return settings_; }
  void adopt_settings(Json settings) override { settings_ = std::move(settings); }
  bool testing() const override { return testing_; }
  std::filesystem::path settings_path() const override;
  std::optional<std::filesystem::path> explicit_settings_path() const override {
    return settings_path_;
  }
  bool settings_load_failed() const override { return settings_load_failed_; }
  void set_settings_load_failed(bool failed) override { settings_load_failed_ = failed; }
  void ensure_settings_writable() const override;
  void bind_settings(const Json& value) override;
  void persist(const Json& value, bool refresh_inline = true) override;
  void begin_shortcut_capture() override;
  void end_shortcut_capture() override;
  void disable_autocomplete() override { engine().set_enabled(false); }
  WindowServices* window() override { return window_; }
  void set_window(WindowServices* window) { window_ = window; }

  // Popup sizes and font steps; ValueError for other keys.
  void set_popup_options(const Json& changes);
  Json form_settings() override;
  void ensure_update_ready() override;

  // A mode hotkey, the switch, the role buttons, apply-and-hide. True when
  // the new settings were saved.
  bool invoke(std::optional<std::string> role = std::nullopt, bool hide = true,
              bool toggle_same = true) override;
  bool autocomplete_enabled() const override { return engine_->enabled(); }
  void hide();
  void show_settings();
  // "askokcancel" -> OK pressed; "showerror" and others show and give false.
  bool dialog(const std::string& kind, const QString& title, const QString& text);
  // Ends the user interface once. Every step runs even when an earlier one
  // fails; the first failure is raised after all ran.
  void close() override;

  // The program-update checker's host.
  TimerHost& timers() override { return root(); }
  void show_update_text(const std::string& text) override { update_text->set(text); }
  void show_update_hint(const std::string& text) override { update_hint->set(text); }
  void show_status(const std::string& text) override { status->set(text); }
  void update_button_state(const std::vector<std::string>& states) override {
    update_button.state(states);
  }
  void update_button_style(std::string_view style) override { update_button.configure(style); }
  void notify(std::string_view title, std::string_view message) override {
    native().notify(title, message);
  }
  bool update_dialog(const std::string& kind, const std::string& title,
                     const std::string& text) override {
    return dialog(kind, QString::fromStdString(title), QString::fromStdString(text));
  }

  bool closed() const override { return closed_; }
  bool recording_shortcut() const { return recording_shortcut_; }
  ModeLayer& native() { return *native_; }
  Engine& engine() { return *engine_; }
  desktop_qt_host::QtEventHost& root() { return *root_; }

  std::shared_ptr<desktop_qt_host::Value> status;
  std::shared_ptr<desktop_qt_host::Value> update_text;
  std::shared_ptr<desktop_qt_host::Value> update_hint;
  std::shared_ptr<desktop_qt_host::Value> data_text;
  ButtonAdapter update_button;
  // The program-update checker; none in test mode and in a development build.
  std::unique_ptr<UpdateChecker> updates;
  // Set by the first dictionary-update check of this controller.
  bool autocomplete_check_started = false;

 private:
  void read(const std::optional<std::filesystem::path>& path);

  bool testing_;
  std::optional<std::filesystem::path> settings_path_;
  std::unique_ptr<desktop_qt_host::QtEventHost> root_;
  WindowServices* window_ = nullptr;
  bool closed_ = false;
  Json settings_;
  bool settings_load_failed_ = false;
  std::unique_ptr<ModeLayer> native_;
  std::unique_ptr<Engine> engine_;
  bool recording_shortcut_ = false;
};

// "벨모라 · 약사용 켜짐 · 클릭하여 열기".
std::string tray_text(const Json& settings);

}  // namespace velmora::desktop_modern
