// The news page as the program wires it: the program's own entry installs
// the edition's page makers, so news_page makes a working page over the
// real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "foundation/errors.h"
#include "launcher/app/desktop_run.h"
#include "news/medical_news_https.h"
#include "pages/desktop_news_page.h"
#include "qt/edition_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"
#include "window/desktop_modern_run.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {
namespace {

TEST(NewsInTheProgram, TheProgramsEntryInstallsTheNewsPageMaker) {
  bool made = false;
  QTimer::singleShot(500, [&] {
    for (QWidget* each : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<ModernWindow*>(each);
      if (!window) continue;
      QWidget* page = edition_pages::news_page(*window);
      auto* news = dynamic_cast<NewsPage*>(page);
      made = news != nullptr;
      if (news) {
        // No explicit settings file: the configuration folder's defaults.
        EXPECT_EQ(news->preferences.path().filename(), "medical-news.json");
        EXPECT_EQ(news->specialty->count(), 19);
        news->fetch = [](const medical_news::FeedRequest&) -> std::string {
          throw OsError("offline");
        };
        window->stack->addWidget(news);
        news->on_enter();
        EXPECT_TRUE(news->busy);
        // The fetch thread's answer reaches the page through its poll timer.
        std::weak_ptr<NewsResults> queue = news->results;
        const QDeadlineTimer limit(10000);
        while ((news->busy || queue.use_count() > 1) && !limit.hasExpired())
          QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(news->busy);
        EXPECT_EQ(news->status->text(),
                  "소식을 불러오지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.");
      }
      window->request_quit();
    }
  });
  app_entry::desktop_run({});
  EXPECT_TRUE(made);
}

// The literature service on loopback, answering two bytes a second: each wait
// stays short, the whole reply would take half a day.
class TricklingService {
 public:
  TricklingService()
      : ca_({"www.ebi.ac.uk"}),
        server_(
            [](const testing::ServerRequest&) {
              testing::ServerReply reply;
              reply.body = std::string(100000, ' ') + "{}";
              reply.trickle = 0.5;
              return reply;
            },
            testing::LoopbackServer::Tls{ca_.server_cert(), ca_.server_key()}) {}

  medical_news::Fetch fetch(std::chrono::milliseconds deadline) const {
    medical_news::HttpsRouting routing;
    routing.ca_file = ca_.ca_file().string();
    routing.connect_to = {"www.ebi.ac.uk:443:127.0.0.1:" + std::to_string(server_.port())};
    routing.timeout_seconds = 5;
    routing.deadline = deadline;
    return medical_news::https_fetch(routing);
  }
  bool asked() const { return !server_.requests().empty(); }

 private:
  testing::TestCa ca_;
  testing::LoopbackServer server_;
};

// The program's news page over the real window: fetch's transport injected.
NewsPage* open_news(ModernWindow& window, medical_news::Fetch fetch) {
  auto* news = dynamic_cast<NewsPage*>(edition_pages::news_page(window));
  if (!news) return nullptr;
  news->fetch = std::move(fetch);
  window.stack->addWidget(news);
  news->on_enter();
  return news;
}

TEST(NewsInTheProgram, AFetchThatTricklesFailsAtItsDeadline) {
  TricklingService service;
  bool made = false;
  QTimer::singleShot(500, [&] {
    for (QWidget* each : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<ModernWindow*>(each);
      if (!window) continue;
      NewsPage* news = open_news(*window, service.fetch(std::chrono::seconds(1)));
      made = news != nullptr;
      if (news) {
        const QDeadlineTimer limit(30000);
        while (news->busy && !limit.hasExpired())
          QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(news->busy) << "the fetch outlived its deadline";
        EXPECT_EQ(news->status->text(),
                  "소식을 불러오지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.");
      }
      window->request_quit();
    }
  });
  app_entry::desktop_run({});
  EXPECT_TRUE(made);
}

TEST(NewsInTheProgram, QuittingDuringAFetchEndsTheFetchBeforeTheEntryReturns) {
  TricklingService service;
  std::weak_ptr<NewsResults> queue;
  QTimer::singleShot(500, [&] {
    for (QWidget* each : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<ModernWindow*>(each);
      if (!window) continue;
      // A deadline far away: only quitting ends this fetch.
      NewsPage* news = open_news(*window, service.fetch(std::chrono::minutes(10)));
      if (news) {
        queue = news->results;
        const QDeadlineTimer limit(10000);
        while (!service.asked() && !limit.hasExpired())
          QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(news->busy);
      }
      window->request_quit();
    }
  });
  app_entry::desktop_run({});
  // The page went with the window, and the fetch thread let go of the queue.
  EXPECT_TRUE(queue.expired());
}

}  // namespace
}  // namespace velmora::desktop_modern
