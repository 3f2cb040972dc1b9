#pragma once
// What the pages and the shortcut recorder ask of the controller and of the
// main window. The controller and the window implement these; tests give
// small stand-ins, so every page is tested without the Windows layer.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/json.h"
#include "pharmacy/pharmacy_workflow_preferences.h"
#include "window/desktop_modern_jobs.h"

namespace velmora::desktop_modern {

class SettingsPage;
class PhrasesPage;
class WindowServices;

class AppController {
 public:
  virtual ~AppController() = default;

  // The settings record in use; replaced whole by persist and restore.
  virtual const Json& settings() const = 0;
  // Stores a record that was written elsewhere (the backup restore).
  virtual void adopt_settings(Json settings) = 0;
  virtual bool testing() const = 0;
  // True once the application is closing.
  virtual bool closed() const = 0;
  // The settings file; its folder receives a restored backup.
  virtual std::filesystem::path settings_path() const = 0;
  // The settings file when one was given explicitly, else none: files kept
  // beside it (news, showcase) are kept only for an explicit path.
  virtual std::optional<std::filesystem::path> explicit_settings_path() const = 0;
  virtual bool settings_load_failed() const = 0;
  virtual void set_settings_load_failed(bool failed) = 0;
  // ValueError with the refusal sentence after a failed settings load.
  virtual void ensure_settings_writable() const = 0;
  // Binds the record's mode hotkeys; ValueError when a key is refused.
  virtual void bind_settings(const Json& settings) = 0;
  // Writes and adopts the record (refusal, write, engine, tray tooltip).
  virtual void persist(const Json& settings, bool refresh_inline = true) = 0;
  // The shortcut-capture mode: hotkeys suspended, autocomplete off.
  virtual void begin_shortcut_capture() = 0;
  virtual void end_shortcut_capture() = 0;
  // Switches the engine off (after a restore).
  virtual void disable_autocomplete() = 0;
  // The main window, or nullptr before it exists.
  virtual WindowServices* window() = 0;
  // Whether autocomplete is switched on (the engine's flag); read only.
  virtual bool autocomplete_enabled() const = 0;
  // A mode key's effect (role none: the current mode; the same mode's key
  // toggles, the other's switches and turns on), saved and reported in the
  // window's feedback line. False while a shortcut is recorded or the save failed.
  virtual bool invoke(std::optional<std::string> role = std::nullopt, bool hide = true,
                      bool toggle_same = true) = 0;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  virtual QWidget& widget() = 0;
  virtual AppController& controller() = 0;
  // The pages, or nullptr while the page table is still making them.
  virtual SettingsPage* settings_page() = 0;
  virtual PhrasesPage* phrases_page() = 0;
  virtual pharmacy_workflow::Preferences& preferences() = 0;
  virtual void set_preferences(pharmacy_workflow::Preferences preferences) = 0;

  // The message line (hidden after 6500 ms unless persistent).
  virtual void feedback(const QString& text, bool persistent = false) = 0;
  // A Yes/No question whose default is No; true for Yes.
  virtual bool confirm(const QString& title, const QString& text) = 0;
  // Clipboard, then "복사했습니다. 필요한 곳에 붙여 넣으세요.".
  virtual void copy_text(const QString& text) = 0;
  virtual bool has_unsaved_work() = 0;
  virtual void refresh_status() = 0;
  virtual void apply_font() = 0;
  virtual void sync_role() = 0;
  // Runs work on the window's job pool; done gets its result on the UI thread.
  virtual void submit(const std::string& key, JobPool::Work work, JobPool::Done done) = 0;
  // Drops the key's pending job and any result still to come; returns the
  // key's new generation.
  virtual int invalidate(const std::string& key) = 0;

  // Services of the information pages.
  // Opens an official drug page in the browser; an address the pharmacy
  // check refuses shows the check's sentence and opens nothing.
  virtual void open_url(const QString& url) = 0;
  // The product site's supply page for text, in the browser.
  virtual void supply_query(const QString& text) = 0;
  // The phrases page with the pharmacy template index filled for product.
  virtual void prepare_phrase(int index, const QString& product = {}) = 0;
  // The back step: an expanded page collapses first, else the history walks.
  virtual void go_back() = 0;
  // The key of the page shown, none before the first.
  virtual std::optional<std::string> current_page() const = 0;
  // Whether the back step has a page to return to.
  virtual bool has_history() const = 0;
  // Pages with an expanded view enable the back button themselves.
  virtual void set_back_enabled(bool enabled) = 0;
  // Shows the page of key ("settings", "phrases", ...), remembering the page
  // left for the back step; a key this window leaves to the web site opens
  // the site instead.
  virtual void navigate(const std::string& key, bool remember = true) = 0;
  // Makes role the working mode with autocomplete on; the window stays open.
  virtual void change_role(const std::string& role) = 0;
  // The page this window hosts under key, made on first use; nullptr when
  // the window has no page of its own for key.
  virtual QWidget* hosted_page(const std::string& key) = 0;
  // The mode toast with role, on/off state and that role's hotkey.
  virtual void show_mode_notice() = 0;
  // The window's part of shutting down: timers stopped, job pool shut down
  // without waiting, mode notice hidden and scheduled for deletion.
  virtual void shut_down() = 0;
};

// open_url of every window: the pharmacy's official-page check, its sentence
// in the feedback line on refusal, else the address in the browser.
void open_official(WindowServices& window, const QString& url);

}  // namespace velmora::desktop_modern
