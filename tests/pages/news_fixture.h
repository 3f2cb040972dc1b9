#pragma once
// The news page in the stand-in window: the literature service scripted per
// request (and held back on demand), the preferences and the page cache
// beside the settings file in a temporary folder.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "news/medical_news_feed.h"
#include "pages/desktop_news_page.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

// One reply entry of the literature service with Korean text.
Json news_entry(int id, const std::string& title, bool open = true);
// A reply holding entries [first, first + count) and the next cursor.
Json news_reply(int first, int count, const std::string& next = "");

// The literature service as a transport: answers on the fetch thread, logs
// each request, and holds requests back while held.
class NewsService {
 public:
  NewsService();
  medical_news::Fetch fetch() const;
  void answer(std::function<std::string(const medical_news::FeedRequest&)> reply);
  void serve(const Json& body);
  void fail();
  void hold();
  void release();
  // Waits until a request arrived while held (at most ten seconds).
  bool wait_for_request(std::size_t count);
  std::vector<std::string> urls() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::function<std::string(const medical_news::FeedRequest&)> reply;
    std::vector<std::string> urls;
    bool held = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class NewsPageTest : public ::testing::Test {
 protected:
  NewsPageTest();
  ~NewsPageTest() override;

  // Sizes the window, sets the font scale and lays the page out as the host does.
  void size(int width, int height, int font_scale = 100);
  // Processes the page's results until no fetch runs (at most ten seconds).
  bool settle();
  // on_enter, then the first page delivered.
  void enter();
  // Waits until the page's fetch threads have all ended.
  bool threads_done(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The cards drawn now, in grid order.
  std::vector<QFrame*> card_frames() const;
  // The texts of a card's labels, top to bottom.
  static QStringList card_texts(QFrame* card);

  NewsService service;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  desktop_modern::NewsPage* page;
  std::weak_ptr<desktop_modern::NewsResults> queue;
};

}  // namespace velmora::testing
