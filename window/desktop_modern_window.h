#pragma once
// The program's own window: a top bar (brand, switch, apply-and-hide, quit,
// font step, settings, web site), the two pages in a stack with a back
// history, the feedback line and the update row. Closing it only hides it.
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/desktop_modern_inline_notice.h"
#include "qt/edition_pages.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_jobs.h"
#include "window/desktop_modern_message_line.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_settings_page.h"
#include "window/desktop_modern_switch.h"

namespace velmora::desktop_modern {

class ModernWindow : public QMainWindow, public WindowServices {
 public:
  explicit ModernWindow(Controller& controller,
                        std::optional<pharmacy_workflow::Preferences> preferences = std::nullopt);
  ~ModernWindow() override;

  // Window services of the pages and the controller.
  QWidget& widget() override { return *this; }
  AppController& controller() override { return controller_; }
  SettingsPage* settings_page() override { return settings_page_; }
  PhrasesPage* phrases_page() override { return phrases_page_; }
  pharmacy_workflow::Preferences& preferences() override { return preferences_; }
  void set_preferences(pharmacy_workflow::Preferences preferences) override;
  void feedback(const QString& text, bool persistent = false) override;
  bool confirm(const QString& title, const QString& text) override;
  void copy_text(const QString& text) override;
  bool has_unsaved_work() override;
  void refresh_status() override;
  void apply_font() override;
  void sync_role() override;
  void show_mode_notice() override;
  void shut_down() override;

  // Navigation ("phrases", "settings", "home"; web keys open the site).
  void navigate(const std::string& key, bool remember = true) override;
  void go_back() override;
  std::optional<std::string> current_page() const override { return current; }
  bool has_history() const override { return !history.empty(); }
  void set_back_enabled(bool enabled) override;
  void open_url(const QString& url) override;
  void focus_search();
  void change_role(const std::string& role) override;
  // Only "phrases" and "settings": the other keys open the web site.
  QWidget* hosted_page(const std::string& key) override;

  // Status, jobs and small services.
  void tick();
  void submit(const std::string& key, JobPool::Work work, JobPool::Done done) override;
  int invalidate(const std::string& key) override;
  void poll_jobs();
  void prepare_phrase(int index, const QString& product = {}) override;
  void supply_query(const QString& text) override;
  void update_action();

  // Font scale and size.
  bool set_font_scale(int scale);
  void fit_header();

  // Hiding, quitting.
  void request_quit();
  void apply_and_hide();
  void toggle_autocomplete();

  Controller& controller_;
  pharmacy_workflow::Preferences preferences_;
  std::unique_ptr<JobPool> pool;
  std::vector<std::string> history;
  std::optional<std::string> current;
  desktop_modern_inline::ModeNotice* mode_notice = nullptr;  // top-level, made on first use
  // The header bar and its two rows: the trailing controls move to the
  // second when one row cannot hold their texts.
  QFrame* header;
  QBoxLayout* top_layout;
  QBoxLayout* more_layout;
  QPushButton* brand_button;
  QPushButton* back;
  std::map<std::string, QPushButton*> nav;
  QButtonGroup* nav_group;
  std::map<std::string, QPushButton*> roles;
  AutocompleteSwitch* toggle;
  QPushButton* hide_button;
  QPushButton* quit_button;
  QComboBox* font_choice;
  QPushButton* website_button;
  QBoxLayout* workspace_layout;
  QStackedWidget* stack;
  QLabel* message;
  MessageLine* message_line;
  std::unique_ptr<edition_pages::LazyPages> pages;
  QWidget* footer;
  QPushButton* update;
  QTimer* pump;
  QTimer* jobs_timer;
  QTimer* message_timer;
  QShortcut* find_shortcut;
  QShortcut* back_shortcut;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_top_bar(QBoxLayout* column);
  void build_workspace(QBoxLayout* column);
  // One header arrangement, 0 (compact) to 3 (widest), on one row with its
  // texts on one line; and the least width of that row.
  void arrange_header(int level);
  int header_need() const;
  // Shows button's text on two lines (false when it already does).
  bool wrap_text(QPushButton* button);
  void fit_lines(QPushButton* button);
  // Moves the last control of the first row to the second (false: none left).
  bool move_to_second_row();
  void open_site(const QString& path);

  SettingsPage* settings_page_ = nullptr;
  PhrasesPage* phrases_page_ = nullptr;
  std::string last_status_;
};

// The product's web site, ending in "/".
QString site_address();
// The feedback when no browser opened a link.
inline constexpr const char* BROWSER_FAILED =
    "브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.";
// The update button's label for an update text at a window width.
QString update_label(const std::string& text, bool primary, bool compact);

}  // namespace velmora::desktop_modern
