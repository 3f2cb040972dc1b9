#pragma once
// The classic Tk window: the same settings as the Qt window on a physician
// and a pharmacist tab, a footer with the main actions, a status line and an
// update button. It hosts the Windows layer (hotkeys, tray icon), the inline
// engine and the program-update checker, which reach it only through timers
// on its Tk root. Everything runs on the thread that constructs it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classic/tk/native_window.h"
#include "classic/tk/tcl_interp.h"
#include "classic/tk/tk_message_pump.h"
#include "classic/tk/tk_timer_host.h"
#include "foundation/json.h"
#include "updates/ui/update_host.h"
#include "window/desktop_modern_controller_parts.h"

namespace velmora::inline_assist {
class Inline;
}

namespace velmora::desktop_guide {
class QuickGuide;
}

namespace velmora::desktop_app {

class App;

// What a sub-page's builder may attach to its content frame.
struct PageHooks {
  std::function<void()> on_show;
  std::function<bool()> has_unsaved_work;
};

class App final : public desktop_updates::UpdateHost {
 public:
  using Builder = std::function<void(const std::string& content)>;

  struct Options {
    std::optional<std::filesystem::path> settings_path;  // default: SETTINGS()
    std::optional<std::filesystem::path> icon;           // default: release_info::icon()
    // The hosted services; empty: the program's own (Native, Inline, Updates).
    std::function<std::unique_ptr<desktop_modern::ModeLayer>(App&)> make_native;
    std::function<std::unique_ptr<desktop_modern::Engine>(App&)> make_engine;
    std::function<std::unique_ptr<desktop_modern::UpdateChecker>(App&)> make_updates;
    // Attaches the engine's Tk presentation (candidate overlay, phrase
    // dialog) to the program's own engine; empty: the engine runs without.
    std::function<void(App&, inline_assist::Inline&)> attach_view;
    // The phrase editor (opens its own sub-page through navigate) and the
    // pharmacy page's builder; empty: nothing opens.
    std::function<void(App&)> phrase_editor;
    std::function<void(App&, const std::string& content, const std::string& section)> pharmacy_page;
    // A standard message box: kind ("askokcancel", "showerror", "showinfo"...),
    // title, text; true for OK. Empty: Tk's tk_messageBox.
    std::function<bool(const std::string&, const std::string&, const std::string&)> message_box;
  };

  explicit App(Options options = {});
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- window shell -------------------------------------------------------
  classic_tk::Interp& interp() { return *interp_; }
  classic_tk::TkTimerHost& root() { return *timers_; }
  std::string scroll_content(const std::string& parent);
  static std::string settings_recovery_message();

  // --- mode pages -----------------------------------------------------------
  std::pair<std::string, std::string> mode_cards(const std::string& parent);
  std::string personal_card(const std::string& panel);
  void build_pharmacy_page();
  void bind_settings(const Json& value) override;

  // --- form and saving ------------------------------------------------------
  Json form_settings() override;
  void save();
  void ensure_settings_writable() const;

  // --- navigation -----------------------------------------------------------
  void navigate(const std::string& key, const std::string& title, const Builder& build);
  void go_back();
  void finish_page(const std::string& key);
  void open_guide();
  void close_guide();
  void open_pharmacy_reference(const std::string& section = "product");
  void open_news();
  // The hooks of a sub-page's content frame (a builder sets them).
  PageHooks& hooks(const std::string& content);

  // --- hotkeys, tray, mode switching --------------------------------------
  void invoke(win32::HWND hwnd = nullptr, const std::optional<std::string>& role = std::nullopt);
  void show_switch_notice();
  void hide();
  void show_settings();
  void mode_changed();
  void ensure_update_ready() override;
  void close() override;

  // --- the update checker's host -----------------------------------------
  TimerHost& timers() override { return *timers_; }
  void show_update_text(const std::string& text) override;
  void show_update_hint(const std::string& text) override;
  void show_status(const std::string& text) override;
  void update_button_state(const std::vector<std::string>& states) override;
  void update_button_style(std::string_view style) override;
  void notify(std::string_view title, std::string_view message) override;
  const Json& settings() const override { return settings_; }
  void adopt_settings(Json settings) override { settings_ = std::move(settings); }
  std::filesystem::path settings_path() const override;
  // Tk's standard message boxes (the window has no dialog of its own).
  bool dialog(const std::string& kind, const std::string& title, const std::string& text);
  bool update_dialog(const std::string& kind, const std::string& title,
                     const std::string& text) override {
    return dialog(kind, title, text);
  }

  // --- state the pages, the guide and tests read -------------------------
  bool settings_load_failed() const { return settings_load_failed_; }
  const std::map<std::string, std::string>& specialties() const { return specialties_; }
  const std::vector<std::pair<std::string, std::string>>& specialty_order() const {
    return specialty_order_;
  }
  classic_tk::Variable& field(const std::string& key) { return *fields_.at(key); }
  const std::vector<std::string>& excluded_widgets() const { return excluded_widgets_; }
  const std::string& excluded() const { return excluded_; }
  const std::string& pharmacy_excluded() const { return pharmacy_excluded_; }
  const std::string& selected_role() const { return selected_role_; }
  classic_tk::Variable& status() { return *status_; }
  classic_tk::Variable& switch_text() { return *switch_text_; }
  classic_tk::Variable& update_text() { return *update_text_; }
  classic_tk::Variable& update_hint() { return *update_hint_; }
  const std::string& update_button() const { return update_button_; }
  const std::string& home_page() const { return home_page_; }
  const std::string& mode_tabs() const { return mode_tabs_; }
  const std::string& doctor_page() const { return doctor_page_; }
  const std::string& pharmacy_page() const { return pharmacy_page_; }
  const std::optional<std::string>& brand_icon() const { return brand_icon_; }
  const std::vector<std::pair<std::string, std::string>>& subpages() const { return subpages_; }
  const std::optional<std::string>& active_page() const { return active_page_; }
  std::string content_of(const std::string& key) const;
  const std::optional<std::string>& guide_return() const { return guide_return_; }
  desktop_guide::QuickGuide* quick_guide() { return quick_guide_.get(); }
  desktop_modern::ModeLayer& native() { return *native_; }
  desktop_modern::Engine& engine() { return *inline_; }
  desktop_modern::UpdateChecker* updates() { return updates_.get(); }
  // Named buttons of the footer and status bar ("save", "guide", "news", "quit", "switch").
  const std::string& button(const std::string& name) const { return buttons_.at(name); }
  // The notices shown and not yet destroyed, oldest first.
  std::vector<std::string> notices() const;
  // The frame handle the notice's Win32 calls went to.
  win32::HWND notice_handle(const std::string& path);
  // Construction steps as they ran (for the order they must run in).
  const std::vector<std::string>& steps() const { return steps_; }
  bool closed() const { return closed_; }
  const Options& options() const { return options_; }

  static constexpr int NOTICE_MS = 2200;

 private:
  struct Notice {
    std::string path;
    std::unique_ptr<classic_tk::NativeWindow> window;
  };

  std::string widget(const std::string& kind, const std::string& parent, const std::string& hint,
                     const classic_tk::Args& options = {});
  void pack(const std::string& widget, const classic_tk::Args& options = {});
  std::string callback(const std::string& hint, std::function<void()> fn);
  void build_window();
  void build_header();
  void build_footer();
  void build_status_bar();
  void build_tabs();
  void build_doctor_card(const std::string& left);
  void sync_excluded(const std::string& editor);
  std::string tray_tip(bool on) const;
  void destroy_notice(const std::string& path);
  void show_subpage(const std::string& key);
  // Destroys a sub-page and forgets it, whatever is shown.
  void discard_page(const std::string& key);

  Options options_;
  std::unique_ptr<classic_tk::Interp> interp_;
  std::unique_ptr<classic_tk::TkTimerHost> timers_;
  std::unique_ptr<classic_tk::MessagePump> pump_;
  Json settings_;
  bool settings_load_failed_ = false;
  std::map<std::string, std::string> specialties_;
  std::vector<std::pair<std::string, std::string>> specialty_order_;  // name, id
  std::string home_page_;
  std::vector<std::pair<std::string, std::string>> subpages_;  // key, frame
  std::map<std::string, std::string> contents_;                // key -> content frame
  std::map<std::string, PageHooks> hooks_;                     // content frame -> hooks
  std::optional<std::string> active_page_;
  std::optional<std::string> guide_return_;
  std::unique_ptr<desktop_guide::QuickGuide> quick_guide_;
  std::optional<std::string> brand_icon_;
  std::optional<std::string> window_icon_;
  std::unique_ptr<classic_tk::Variable> update_text_;
  std::unique_ptr<classic_tk::Variable> update_hint_;
  std::string update_button_;
  std::unique_ptr<classic_tk::Variable> status_;
  std::unique_ptr<classic_tk::Variable> switch_text_;
  std::unique_ptr<classic_tk::Variable> pharmacy_example_;
  std::map<std::string, std::string> buttons_;
  std::string mode_tabs_;
  std::string doctor_page_;
  std::string pharmacy_page_;
  std::string selected_role_;
  std::map<std::string, std::unique_ptr<classic_tk::Variable>> fields_;
  std::vector<std::string> excluded_widgets_;
  std::string excluded_;
  std::string pharmacy_excluded_;
  std::unique_ptr<desktop_modern::ModeLayer> native_;
  std::unique_ptr<desktop_modern::Engine> inline_;
  std::unique_ptr<desktop_modern::UpdateChecker> updates_;
  std::vector<Notice> notices_;
  std::vector<std::string> steps_;
  bool closed_ = false;
};

}  // namespace velmora::desktop_app
