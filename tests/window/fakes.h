#pragma once
// A controller and a main window small enough to read: the controller keeps
// the record, writes it to a real file and counts what the pages ask of it;
// the window hosts the two pages and records its message line.
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_services.h"
#include "window/desktop_modern_settings_page.h"

namespace velmora::testing {

class FakeController : public desktop_modern::AppController {
 public:
  FakeController(Json settings, std::filesystem::path path);

  const Json& settings() const override { return settings_; }
  void adopt_settings(Json settings) override { settings_ = std::move(settings); }
  bool testing() const override { return true; }
  bool closed() const override { return closing; }
  std::filesystem::path settings_path() const override { return path_; }
  std::optional<std::filesystem::path> explicit_settings_path() const override {
    if (path_.empty()) return std::nullopt;
    return path_;
  }
  bool settings_load_failed() const override { return load_failed; }
  void set_settings_load_failed(bool failed) override { load_failed = failed; }
  void ensure_settings_writable() const override;
  void bind_settings(const Json& settings) override;
  void persist(const Json& settings, bool refresh_inline = true) override;
  void begin_shortcut_capture() override { ++begun; }
  void end_shortcut_capture() override { ++ended; }
  void disable_autocomplete() override { autocomplete_disabled = true; }
  desktop_modern::WindowServices* window() override { return window_; }
  void set_window(desktop_modern::WindowServices* window) { window_ = window; }
  bool autocomplete_enabled() const override { return enabled; }
  // Records the call; the real rule is the Controller's.
  bool invoke(std::optional<std::string> role = std::nullopt, bool hide = true,
              bool toggle_same = true) override;

  // The engine's flag, and every invoke as (role or "", hide, toggle_same).
  bool enabled = false;
  std::vector<std::tuple<std::string, bool, bool>> invoked;

  bool load_failed = false;
  bool closing = false;
  // The pharmacist keys of every bind_settings call, in order.
  std::vector<std::string> bound;
  // A pharmacist key that "another program" holds.
  std::string taken_key;
  int begun = 0;
  int ended = 0;
  int writes = 0;
  bool autocomplete_disabled = false;

 private:
  Json settings_;
  std::filesystem::path path_;
  desktop_modern::WindowServices* window_ = nullptr;
};

class FakeWindow : public QWidget, public desktop_modern::WindowServices {
 public:
  // Builds the settings page, then the phrases page, as the main window does.
  // controller: a FakeController or the real Controller.
  explicit FakeWindow(desktop_modern::AppController& controller,
                      std::filesystem::path preferences_path = {});
  ~FakeWindow() override;

  QWidget& widget() override { return *this; }
  desktop_modern::AppController& controller() override { return controller_; }
  desktop_modern::SettingsPage* settings_page() override { return settings_; }
  desktop_modern::PhrasesPage* phrases_page() override { return phrases_; }
  pharmacy_workflow::Preferences& preferences() override { return preferences_; }
  void set_preferences(pharmacy_workflow::Preferences value) override;
  void feedback(const QString& text, bool persistent = false) override;
  bool confirm(const QString& title, const QString& text) override;
  void copy_text(const QString& text) override;
  bool has_unsaved_work() override;
  void refresh_status() override { ++status_refreshes; }
  void apply_font() override { ++font_applied; }
  void sync_role() override { ++roles_synced; }
  void show_mode_notice() override { ++notices; }
  // Records the key and moves current and history as the main window does.
  void navigate(const std::string& key, bool remember = true) override;
  // Records the role, then the controller's invoke as the main window does.
  void change_role(const std::string& role) override;
  QWidget* hosted_page(const std::string& key) override;
  void submit(const std::string& key, desktop_modern::JobPool::Work work,
              desktop_modern::JobPool::Done done) override;
  int invalidate(const std::string& key) override { return pool.invalidate(key); }
  // Goes through the real check; ScriptedPrompts sees what the browser gets.
  void open_url(const QString& url) override;
  void supply_query(const QString& text) override { supply_queries << text; }
  void prepare_phrase(int index, const QString& product = {}) override;
  // Collapses the shown page when it is expanded, else pops history.
  void go_back() override;
  std::optional<std::string> current_page() const override { return current; }
  bool has_history() const override { return !history.empty(); }
  void set_back_enabled(bool enabled) override { back_enabled = enabled; }
  // Delivers the pool's jobs until none is left (at most ten seconds).
  void finish_jobs();
  void shut_down() override;

  // A hosted information page and the navigation state a test sets up.
  QWidget* shown = nullptr;
  std::optional<std::string> current;
  std::vector<std::string> history;
  bool back_enabled = false;
  QStringList supply_queries;
  std::vector<std::string> navigations;
  std::vector<std::string> role_changes;
  // The pages hosted_page finds, by key; a test puts them here.
  std::map<std::string, QWidget*> hosted;
  std::vector<std::pair<int, QString>> prepared;

  QStringList messages;
  QStringList copied;
  // Answers of confirm, oldest first; a question without one fails the test.
  std::vector<bool> answers;
  QStringList questions;
  int status_refreshes = 0;
  int font_applied = 0;
  int roles_synced = 0;
  int notices = 0;
  int shut_downs = 0;
  // Makes shut_down fail, as a broken window part would.
  bool fail_shut_down = false;
  desktop_modern::JobPool pool;

 private:
  void attach(desktop_modern::WindowServices* window);

  desktop_modern::AppController& controller_;
  pharmacy_workflow::Preferences preferences_;
  desktop_modern::SettingsPage* settings_ = nullptr;
  desktop_modern::PhrasesPage* phrases_ = nullptr;
};

// Answers every prompt through the seam while it lives: the queued answers
// in order; a prompt without an answer fails the test and answers "no".
class ScriptedPrompts {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts();
  void answer(QVariant value) { answers_.push_back(std::move(value)); }
  std::vector<desktop_modern::prompts::Prompt> asked;

 private:
  std::vector<QVariant> answers_;
  desktop_modern::prompts::Hook previous_;
};

// The first-run record of this edition, as read_settings gives it.
Json fresh_settings();

}  // namespace velmora::testing
