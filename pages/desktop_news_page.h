#pragma once
// "오늘의 메디컬": recent open literature for the user's specialty as a
// one-page newspaper, with a filter bar, article cards in one or two
// columns, an article view, saved articles and two institution links.
// Fetches run on a short-lived "medical-news" thread per page; the page and
// the program may close while one runs, so the thread shares only the
// result queue with the page, and results carry the request's generation.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_preferences.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

// One load request, fixed when it is made.
struct NewsJob {
  int generation = 0;
  Json options;  // {specialty, topic, days} as the boxes held them
  std::string cursor;
  bool force = false;
  bool more = false;
};

// What a fetch thread hands back: the job it ran and the feed page, or the
// error sentence.
struct NewsResult {
  NewsJob job;
  std::optional<Json> page;
  QString error;
};

// The queue between the fetch threads and the page; shared, so whichever of
// the two lives longer frees it.
class NewsResults {
 public:
  void put(NewsResult result);
  std::optional<NewsResult> take();

 private:
  std::mutex mutex_;
  std::deque<NewsResult> queue_;
};

class NewsPage : public Page, public Adaptable, public Expandable {
 public:
  // The preferences file and the page cache sit beside an explicitly given
  // settings file, else below the configuration folder. The news topics'
  // own errors leave the constructor.
  explicit NewsPage(WindowServices& window);

  // Filters (building, restoring, storing).
  Json options() const;
  void toggle_filters();
  void refresh_filter_summary();
  void on_enter();
  void filter_changed();

  // Loading.
  void load(bool force = false, bool more = false);
  void start_pending();
  void poll_result();
  void periodic();
  void more();

  // Cards, article view, saved articles, links, layout.
  void render_cards();
  void show_saved();
  void open_article(const Json& row);
  void back_to_list();
  void toggle_saved(const Json& row);
  void open_external(const QString& url);
  void adapt(bool compact) override;
  bool expanded() const override { return expanded_; }
  void collapse() override { back_to_list(); }

  // Narrow: width below 1050 or font scale 130 and up. Columns: 2 from 1160
  // wide below font scale 120, else 1.
  static bool narrow_at(int width, int font_scale);
  static int columns_at(int width, int font_scale);

  WindowServices& window;
  medical_news::Preferences preferences;
  std::filesystem::path cache;
  // The transport handed to every fetch; the shared HTTPS GET unless a test
  // puts its own.
  medical_news::Fetch fetch;
  std::optional<std::string> role;
  Json rows = Json::array();
  std::string cursor;
  std::string loaded_to;
  double last_loaded = 0;  // seconds on the monotonic clock
  bool loaded = false;
  bool archive = false;
  int generation = 0;
  bool busy = false;
  std::optional<NewsJob> pending;
  std::shared_ptr<NewsResults> results = std::make_shared<NewsResults>();
  std::optional<Json> selected;
  std::map<std::string, QPushButton*> bookmark_buttons;
  int newspaper_columns = 1;

  QStackedWidget* stack;
  QScrollArea* list_scroll;
  QScrollArea* detail_scroll;
  QBoxLayout* paper_column;
  QLabel* kicker;
  QLabel* masthead;
  QLabel* dateline;
  QLabel* filter_summary;
  QPushButton* filters_button;
  QWidget* filters_fields;
  QBoxLayout* filters_row;
  QComboBox* specialty;
  QComboBox* topic;
  QComboBox* days;
  QPushButton* refresh_button;
  QPushButton* saved_button;
  QLabel* status;
  QWidget* cards;
  QGridLayout* cards_column;
  QPushButton* more_button;
  std::vector<QPushButton*> institution_buttons;
  QPushButton* back_button;
  QLabel* detail_title;
  QLabel* detail_meta;
  QBoxLayout* detail_actions;
  QPushButton* original;
  QPushButton* bookmark;
  QLabel* abstract_heading;
  QLabel* abstract;
  QLabel* rights;
  QTimer* poll;
  QTimer* refresh_timer;

 private:
  void build_list_view();
  void build_article_view();
  QFrame* make_card(const Json& row, std::size_t index);
  void restore_scroll(int position);

  bool expanded_ = false;
  // Bumped by show_saved so a scroll restore still waiting does not move it.
  int scroll_token_ = 0;
};

// Seconds on the monotonic clock.
double monotonic_seconds();

// The page maker the program installs for the edition's news page.
QWidget* make_news_page(QWidget& window);

}  // namespace velmora::desktop_modern
