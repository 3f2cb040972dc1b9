/*
 * Scripts a literature service and drives the news page against it without a network. The page's
 * fetch threads run the function from fetch(), which logs the URL, waits while the service is held
 * and then calls the current reply; tests swap that reply through answer(), serve() or fail(). One
 * mutex and one condition variable guard the log, the held flag and the reply. The test thread
 * delivers results itself through settle(), and the fixture's destructor releases held requests
 * before it waits for the threads.
 */
#include "tests/pages/news_fixture.h"

#include <QApplication>
#include <QLayout>
#include <QTest>
#include <chrono>
#include <thread>

#include "foundation/errors.h"

namespace velmora::testing {

// The day is 1 + id % 9, so it stays one digit and the date stays valid: id 1 gives 2025-03-02, id
// 2 gives 2025-03-03, id 9 gives 2025-03-01.
Json news_entry(int id, const std::string& title, bool open) {
  const std::string ident = std::to_string(id);
  return Json{{"source", "MED"},
              {"id", ident},
              {"title", title},
              {"firstPublicationDate", "2025-03-0" + std::to_string(1 + id % 9)},
              {"abstractText",
               "<h4>배경</h4><p>고혈압 환자에서 복약 순응도를 높이는 약사 상담의 효과를 "
               "살펴보았다. 지역 약국 12곳에서 6개월 동안 환자 480명을 추적하였다.</p>"},
              {"pubTypeList", {{"pubType", {"Randomized Controlled Trial", "Journal Article"}}}},
              {"authorString", "김민지, 이서준, 박하늘, 최유진"},
              {"doi", "10.1000/velmora." + ident},
              {"journalInfo", {{"journal", {{"title", "대한약학회지"}}}}},
              {"isOpenAccess", open ? "Y" : "N"},
              {"license", "cc by 4.0"}};
}

Json news_reply(int first, int count, const std::string& next) {
  Json result = Json::array();
  for (int i = first; i < first + count; ++i)
    result.push_back(news_entry(i, "약국 복약 상담 연구 " + std::to_string(i)));
  return Json{{"resultList", {{"result", result}}}, {"nextCursorMark", next}};
}

NewsService::NewsService() {
  serve(news_reply(1, 3));
}

medical_news::Fetch NewsService::fetch() const {
  // The function holds its own reference to the state, so a fetch thread may outlive the service
  // object.
  return [state = state_](const medical_news::FeedRequest& request) {
    std::function<std::string(const medical_news::FeedRequest&)> reply;
    {
      std::unique_lock lock(state->mutex);
      // Logged before the wait, so wait_for_request() sees a request that is still held back.
      state->urls.push_back(request.url);
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return !state->held; });
      // Copied after the wait, so a reply set during a hold still counts, and called without the
      // lock, so a slow reply blocks neither urls() nor answer().
      reply = state->reply;
    }
    return reply(request);
  };
}

void NewsService::answer(std::function<std::string(const medical_news::FeedRequest&)> reply) {
  std::lock_guard lock(state_->mutex);
  state_->reply = std::move(reply);
}

void NewsService::serve(const Json& body) {
  answer([raw = body.dump()](const medical_news::FeedRequest&) { return raw; });
}

void NewsService::fail() {
  answer(
      [](const medical_news::FeedRequest&) -> std::string { throw OsError("Connection refused"); });
}

void NewsService::hold() {
  std::lock_guard lock(state_->mutex);
  state_->held = true;
}

void NewsService::release() {
  std::lock_guard lock(state_->mutex);
  state_->held = false;
  state_->changed.notify_all();
}

bool NewsService::wait_for_request(std::size_t count) {
  std::unique_lock lock(state_->mutex);
  // Requests already in the log count, so this returns at once if enough have arrived; false means
  // the ten seconds ran out.
  return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return state_->urls.size() >= count; });
}

std::vector<std::string> NewsService::urls() const {
  std::lock_guard lock(state_->mutex);
  return state_->urls;
}

NewsPageTest::NewsPageTest()
    : controller(fresh_settings(), folder / "desktop-settings.json"),
      window(controller, folder / "pharmacy-workspace.json") {
  window.settings_page()->hide();
  window.phrases_page()->hide();
  page = new desktop_modern::NewsPage(window);
  // Set before the first on_enter(), so no request leaves the process.
  page->fetch = service.fetch();
  // A weak reference: the fixture can count the queue's owners without being one.
  queue = page->results;
  window.layout()->addWidget(page);
  window.shown = page;
  window.current = "news";
}

NewsPageTest::~NewsPageTest() {
  // Must come first: a held thread cannot end, and the wait below would run into its limit.
  service.release();
  EXPECT_TRUE(threads_done());
}

void NewsPageTest::size(int width, int height, int font_scale) {
  Json settings = controller.settings();
  settings["font_scale"] = font_scale;
  controller.adopt_settings(settings);
  window.resize(width, height);
  page->adapt(height < 780);
}

bool NewsPageTest::settle() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A queued request counts as unfinished too. Polling by hand replaces the page's timer, which
  // does not fire while this thread sleeps.
  while (page->busy || page->pending) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    page->poll_result();
  }
  QApplication::processEvents();
  return true;
}

void NewsPageTest::enter() {
  page->on_enter();
  ASSERT_TRUE(settle());
}

bool NewsPageTest::threads_done(std::chrono::milliseconds limit) {
  // Each fetch thread holds the queue until it ends; the page holds it too
  // while it lives.
  const long owners = page != nullptr && queue.lock() ? 1 : 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // With a live page the count must fall to 1, after its deletion to 0.
    if (queue.use_count() <= owners) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::vector<QFrame*> NewsPageTest::card_frames() const {
  std::vector<QFrame*> frames;
  for (int i = 0; i < page->cards_column->count(); ++i)
    if (auto* frame = qobject_cast<QFrame*>(page->cards_column->itemAt(i)->widget());
        frame && frame->objectName() == "newsArticle")
      frames.push_back(frame);
  return frames;
}

// Reads only labels placed directly in the card's layout; other widgets and nested layouts are
// skipped, so the indexes used by tests count labels alone.
QStringList NewsPageTest::card_texts(QFrame* card) {
  QStringList texts;
  for (int i = 0; i < card->layout()->count(); ++i)
    if (auto* text = qobject_cast<QLabel*>(card->layout()->itemAt(i)->widget()))
      texts << text->text();
  return texts;
}

}  // namespace velmora::testing
