// Loading the news list: one fetch thread per page at a time, its result
// read from the queue by the UI timer and applied only when it is current.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/workers.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_dates.h"
#include "pages/desktop_news_page.h"

namespace velmora::desktop_modern {
namespace {

namespace mn = medical_news;

const char* const kLoading =
    "공개 논문 소식을 불러오는 중입니다… 다른 화면과 자동완성은 계속 사용할 수 있습니다.";
const char* const kFailed =
    "소식을 불러오지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.";

QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

std::string today_text() {
  return QDate::currentDate().toString("yyyy-MM-dd").toStdString();
}

// The fetch threads outlive their pages, but not the application: when the
// event loop ends, a fetch still running is asked to stop (its transfer gives
// up at once) and waited for within a bound, before the libraries it uses are
// torn down at exit. Each transfer has its own deadline besides.
class FetchThreads {
 public:
  static FetchThreads& instance() {
    // Never destroyed: a thread let go after the bounded wait may still touch it.
    static FetchThreads* threads = new FetchThreads;
    return *threads;
  }

  void start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    QCoreApplication* application = QCoreApplication::instance();
    if (application && connected_ != application) {
      QObject::connect(application, &QCoreApplication::aboutToQuit, [] { instance().stop_all(); });
      connected_ = application;
    }
    threads_.start(std::move(work));
  }

  void stop_all() {
    threads_.stop();
    threads_.join();
  }

 private:
  std::mutex mutex_;
  // Each thread lets go of itself once its fetch is done: nothing joins
  // them before the application quits.
  workers::Group threads_{"medical-news", workers::QUIT_WAIT, workers::Group::Ended::let_go};
  QPointer<QCoreApplication> connected_;
};

// Runs on the fetch thread: touches nothing of the page but what it was given.
void fetch_page(const NewsJob& job, const std::shared_ptr<NewsResults>& results,
                const std::filesystem::path& cache, const mn::Fetch& fetch) {
  NewsResult result{job, std::nullopt, {}};
  try {
    mn::FeedCall call;
    call.cursor = job.cursor;
    call.cache = cache;
    call.force = job.force;
    call.fetch = fetch;
    result.page =
        mn::feed(job.options["specialty"], job.options["topic"], job.options["days"], call);
  } catch (...) {
    // The error's own text is not shown.
    result.page.reset();
    result.error = kFailed;
  }
  results->put(std::move(result));
}

// "03월 07일 09:05" in the local time zone; the text itself when it does not parse.
QString local_time(const std::string& fetched) {
  const auto instant = mn::iso_datetime(fetched);
  if (!instant) return text_of(fetched);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime().toString("MM월 dd일 HH:mm");
}

std::string member_text(const Json& page, const char* key) {
  const auto found = page.find(key);
  return found != page.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// MM-DD of YYYY-MM-DD.
QString month_day(const std::string& date) {
  return text_of(date.size() > 5 ? date.substr(5) : std::string());
}

}  // namespace

void NewsResults::put(NewsResult result) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(result));
}

std::optional<NewsResult> NewsResults::take() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  NewsResult first = std::move(queue_.front());
  queue_.pop_front();
  return first;
}

double monotonic_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NewsPage::load(bool force, bool more) {
  if (window.controller().closed()) return;
  if (more && (cursor.empty() || busy)) return;
  if (more && loaded_to != today_text()) more = false;
  archive = false;
  back_to_list();
  if (!more) {
    rows = Json::array();
    cursor.clear();
    render_cards();
  }
  status->setText(kLoading);
  status->setToolTip({});
  ++generation;
  pending = NewsJob{generation, options(), more ? cursor : std::string(), force, more};
  more_button->hide();
  start_pending();
}

void NewsPage::start_pending() {
  if (busy || !pending || window.controller().closed()) return;
  NewsJob job = std::move(*pending);
  pending.reset();
  busy = true;
  // The thread keeps the queue alive on its own when the page is gone first.
  FetchThreads::instance().start([job = std::move(job), results = results, cache = cache,
                                  fetch = fetch] { fetch_page(job, results, cache, fetch); });
}

void NewsPage::poll_result() {
  if (window.controller().closed()) return;
  std::optional<NewsResult> result = results->take();
  if (!result) return;
  busy = false;
  if (result->job.generation == generation && !archive) {
    if (!result->page) {
      status->setText(result->error);
      status->setToolTip({});
    } else {
      const Json& page = *result->page;
      Json merged = result->job.more ? rows : Json::array();
      std::map<std::string, std::size_t> positions;
      for (std::size_t i = 0; i < merged.size(); ++i)
        positions[member_text(merged[i], "id")] = i;
      for (const Json& item : page.value("items", Json::array())) {
        const std::string id = member_text(item, "id");
        if (auto found = positions.find(id); found != positions.end()) {
          merged[found->second] = item;
        } else {
          positions[id] = merged.size();
          merged.push_back(item);
        }
      }
      rows = std::move(merged);
      cursor = member_text(page, "next");
      loaded_to = member_text(page, "to");
      loaded = true;
      last_loaded = monotonic_seconds();

      const std::string from = member_text(page, "from");
      const QString fetched = local_time(member_text(page, "fetched"));
      QString line = QString::number(rows.size()) + "건 · " + month_day(from) + " ~ " +
                     month_day(loaded_to) + " 발표 · " + fetched.right(5) + " 확인";
      status->setToolTip(text_of(from) + " ~ " + text_of(loaded_to) + " 발표 · 확인 " + fetched);
      if (page.value("stale", false))
        line += " · 연결 실패로 이전에 받은 소식을 보여드립니다.";
      else if (page.value("cached", false))
        line += " · 최근에 받은 소식";
      status->setText(line);
      render_cards();
      more_button->setVisible(!cursor.empty());
    }
  }
  start_pending();
}

void NewsPage::periodic() {
  const std::optional<std::string> current = window.current_page();
  if (!current || *current != "news") return;
  if (!window.widget().isVisible() || window.controller().closed()) return;
  if (archive || expanded_ || busy || !loaded) return;
  if (monotonic_seconds() - last_loaded < mn::REFRESH_SECONDS) return;
  load();
}

void NewsPage::more() {
  load(false, true);
}

}  // namespace velmora::desktop_modern
