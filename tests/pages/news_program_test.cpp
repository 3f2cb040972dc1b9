// The news page as the program wires it: the program's own entry installs
// the edition's page makers, so news_page makes a working page over the
// real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "foundation/errors.h"
#include "launcher/app/desktop_run.h"
#include "pages/desktop_news_page.h"
#include "qt/edition_pages.h"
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

}  // namespace
}  // namespace velmora::desktop_modern
