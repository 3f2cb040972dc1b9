/*
 * Drives a PhotoQueue with painted pictures and a photo service that serves, counts and holds back
 * requests. A paint asks for a photo under its SHA-256, download threads do the work, and finish()
 * hands the results to the pictures on the test's thread. Most tests go through settle(), which
 * takes turns between waiting for a result and finish(). Back-off times follow now_, which a test
 * moves by hand, while the waits use real time. A test that needs a download in flight calls
 * hold(), paints, and then wait_held() before it goes on.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "showcase/qt/desktop_showcase_images_queue.h"
#include "tests/showcase/photo_fixture.h"
#include "tests/showcase/qt/photo_queue_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace dsi = desktop_showcase_images;
using namespace std::chrono_literals;
using testing::TestPicture;

class PhotoQueueTest : public ::testing::Test {
 protected:
  // The queue is a child of owner_, which deletes it, so queue_ is only a borrowed pointer. Both
  // lambdas read closed_ and now_ at each call, so a test changes them by plain assignment.
  void SetUp() override {
    owner_ = std::make_unique<QObject>();
    queue_ = new dsi::PhotoQueue(owner_.get(), [this] { return closed_; });
    queue_->set_transport(testing::PhotoService::fetch(service_));
    queue_->set_clock_for_testing([this] { return now_; });
  }
  void TearDown() override {
    // Nothing a test held back may keep a download thread waiting.
    for (const std::string& key : held_)
      service_->release(key);
  }

  fs::path assets() const { return dir_.path() / "photos"; }
  fs::path cached(const std::string& key) const {
    return assets() / "product-images" / (key + ".jpg");
  }
  // The bytes are served before the row exists, so a paint of it can succeed; a test that wants a
  // failed download calls photo_row() directly.
  ShowcaseProduct row_of(const std::string& bytes) {
    service_->serve(bytes);
    return testing::photo_row(assets(), bytes);
  }
  // Noted in held_ first, so that TearDown() frees the download even when a failed assertion ends
  // the test early.
  void hold(const std::string& key) {
    held_.push_back(key);
    service_->hold(key);
  }
  // Collects results until none of the keys is on its way any more.
  ::testing::AssertionResult settle(const std::vector<std::string>& keys) {
    auto waiting = [&] {
      for (const std::string& key : keys)
        if (queue_->pending(key)) return true;
      return false;
    };
    // With no key pending this succeeds at once, so a paint that queued nothing passes too; tests
    // check requests or loads to tell the difference. The 10 s limit each single wait, not the
    // whole loop.
    while (waiting()) {
      if (!queue_->wait_for_result_for_testing(10s))
        return ::testing::AssertionFailure() << "no result within 10 s";
      queue_->finish();
    }
    return ::testing::AssertionSuccess();
  }
  static std::string key_of(const ShowcaseProduct& row) { return row._image_entry->sha256; }

  testing::TempDir dir_;
  std::shared_ptr<testing::PhotoService> service_ = std::make_shared<testing::PhotoService>();
  std::unique_ptr<QObject> owner_;
  dsi::PhotoQueue* queue_ = nullptr;
  bool closed_ = false;
  double now_ = 1000.0;
  std::vector<std::string> held_;
};

// Three paints by two pictures give one request and one load each. qWaitFor() runs the event loop
// and nothing here calls finish() before the photo arrives, so a timer that never fired would fail
// the test.
TEST_F(PhotoQueueTest, OneDownloadServesEveryPictureWaitingForIt) {
  const ShowcaseProduct row = row_of(testing::png(8));
  const std::string key = key_of(row);
  TestPicture first(row), second(row);
  first.paint(*queue_);
  first.paint(*queue_);
  second.paint(*queue_);
  EXPECT_TRUE(queue_->pending(key));
  EXPECT_TRUE(queue_->polling());

  // The queue's own timer collects the photo.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !queue_->pending(key); }, 10000));
  EXPECT_FALSE(queue_->polling()) << "nothing pending: the timer rests";
  EXPECT_EQ(service_->requests(key), 1);
  for (TestPicture* picture : {&first, &second}) {
    EXPECT_TRUE(picture->loaded);
    EXPECT_EQ(picture->loads, 1) << "a picture that asked twice is reloaded once";
    EXPECT_EQ(picture->draws, 1);
  }

  // A new picture of a photo already cached: a job, but no request.
  TestPicture third(row);
  third.paint(*queue_);
  ASSERT_TRUE(settle({key}));
  EXPECT_TRUE(third.loaded);
  EXPECT_EQ(service_->requests(key), 1);
}

// Each 60-second back-off lets exactly one request through, however often
// the picture is painted meanwhile.
TEST_F(PhotoQueueTest, AFailedDownloadIsAskedForOncePerBackOff) {
  const ShowcaseProduct row = testing::photo_row(assets(), testing::png(9));  // not served
  const std::string key = key_of(row);
  TestPicture picture(row);
  // The rounds start at 1000, 1060 and 1120 s. Within a round the paints up to +59.9 s are
  // refused, and a paint at +60.0 s opens the next round with one more request.
  for (int round = 1; round <= 3; ++round) {
    const double start = now_;
    picture.paint(*queue_);
    ASSERT_TRUE(settle({key}));
    for (double later : {0.0, 1.0, 30.0, 59.9}) {
      now_ = start + later;
      picture.paint(*queue_);
      EXPECT_FALSE(queue_->pending(key)) << "round " << round << " +" << later << " s";
    }
    EXPECT_EQ(service_->requests(key), round);
    now_ = start + 60.0;
  }
  EXPECT_EQ(picture.loads, 0) << "the picture keeps its fallback";
  EXPECT_FALSE(fs::exists(cached(key)));
}

// A photo that passes its digest but does not decode waits like a failure;
// otherwise every paint would queue it again at once.
TEST_F(PhotoQueueTest, AnUndecodablePhotoBacksOffLikeAFailedDownload) {
  const ShowcaseProduct row = row_of("a verified photo that is no image");
  const std::string key = key_of(row);
  TestPicture picture(row);
  picture.paint(*queue_);
  ASSERT_TRUE(settle({key}));
  // The photo arrives and the picture tries it, so loads rises although loaded stays false.
  EXPECT_EQ(picture.loads, 1);
  EXPECT_FALSE(picture.loaded);
  EXPECT_EQ(queue_->retry_keys(), std::vector<std::string>{key});

  for (double later : {0.0, 59.9}) {
    now_ = 1000.0 + later;
    picture.paint(*queue_);
    EXPECT_FALSE(queue_->pending(key)) << "+" << later << " s";
  }
  now_ = 1060.0;
  picture.paint(*queue_);
  EXPECT_TRUE(queue_->pending(key));
  ASSERT_TRUE(settle({key}));
  EXPECT_EQ(picture.loads, 2);
  EXPECT_EQ(service_->requests(key), 1) << "the cached copy is intact: no second download";
}

TEST_F(PhotoQueueTest, ABadDigestBacksOffWithoutAnyRequest) {
  std::string digest(64, 'a');
  // Still 64 hex digits, but one is upper case, which the queue does not accept as a photo name.
  digest[10] = 'A';
  TestPicture picture(testing::photo_row(assets(), digest, 100));
  picture.paint(*queue_);
  ASSERT_TRUE(settle({digest}));
  picture.paint(*queue_);
  EXPECT_FALSE(queue_->pending(digest));
  EXPECT_EQ(queue_->retry_keys(), std::vector<std::string>{digest});
  EXPECT_EQ(service_->all_requests(), 0);
}

TEST_F(PhotoQueueTest, AThirtyThirdWaitingJobIsIgnoredUntilThereIsRoom) {
  std::vector<std::unique_ptr<TestPicture>> pictures;
  std::vector<std::string> keys;
  for (int i = 0; i < 35; ++i) {
    pictures.push_back(std::make_unique<TestPicture>(row_of(testing::png(i + 1))));
    keys.push_back(key_of(pictures.back()->row));
    hold(keys.back());
  }
  // Two downloads run and block; then 32 jobs wait.
  pictures[0]->paint(*queue_);
  pictures[1]->paint(*queue_);
  // Both downloads must have left the waiting line before it is filled; if one were still in it,
  // the paint of picture 33 would find 32 jobs waiting and be ignored.
  ASSERT_TRUE(service_->wait_held(2));
  for (int i = 2; i < 34; ++i)
    pictures[i]->paint(*queue_);
  for (int i = 0; i < 34; ++i)
    EXPECT_TRUE(queue_->pending(keys[i])) << i;
  pictures[34]->paint(*queue_);
  EXPECT_FALSE(queue_->pending(keys[34]));

  // Key 34 is released too, though not queued yet, so its later download does not block.
  for (const std::string& key : keys)
    service_->release(key);
  ASSERT_TRUE(settle(keys));
  pictures[34]->paint(*queue_);
  EXPECT_TRUE(queue_->pending(keys[34])) << "asked again on a later paint";
  ASSERT_TRUE(settle(keys));
  for (const auto& picture : pictures)
    EXPECT_TRUE(picture->loaded);
}

TEST_F(PhotoQueueTest, TheBackOffTableKeepsItsNewest250Keys) {
  std::vector<std::string> keys;
  std::vector<std::unique_ptr<TestPicture>> pictures;
  for (int i = 0; i < 501; ++i) {
    char digits[65];
    std::snprintf(digits, sizeof digits, "A%063d", i);  // never a photo name: fails at once
    keys.push_back(digits);
    pictures.push_back(std::make_unique<TestPicture>(testing::photo_row(assets(), digits, 10)));
  }
  // One at a time: two threads would collect a batch in either order.
  auto fail = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      pictures[i]->paint(*queue_);
      ASSERT_TRUE(settle({keys[i]}));
    }
  };
  fail(0, 10);
  // Past the back-off of key 0; without this step the next paint of it would queue nothing and it
  // would not fail again.
  now_ += 60.0;
  fail(0, 1);  // a key failing again keeps its place: the oldest
  fail(10, 501);

  // Of 501 failed keys the first 251, 0 to 250, are dropped and 251 to 500 stay in order. A
  // dropped key loses its back-off with its entry, so the paints below queue keys 0 and 250 at
  // once while 251 still waits.
  const std::vector<std::string> newest(keys.begin() + 251, keys.end());
  EXPECT_EQ(queue_->retry_keys(), newest);
  pictures[0]->paint(*queue_);
  pictures[250]->paint(*queue_);
  pictures[251]->paint(*queue_);
  EXPECT_TRUE(queue_->pending(keys[0]));
  EXPECT_TRUE(queue_->pending(keys[250]));
  EXPECT_FALSE(queue_->pending(keys[251]));
  ASSERT_TRUE(settle({keys[0], keys[250]}));
}

TEST_F(PhotoQueueTest, APictureDestroyedWhileItsPhotoDownloadsIsSkipped) {
  const ShowcaseProduct row = row_of(testing::png(12));
  const std::string key = key_of(row);
  hold(key);
  auto gone = std::make_unique<TestPicture>(row);
  TestPicture stays(row);
  gone->paint(*queue_);
  stays.paint(*queue_);
  // One held request stands for both pictures, and it must have started before the first picture
  // goes.
  ASSERT_TRUE(service_->wait_held(1));
  gone.reset();
  service_->release(key);
  ASSERT_TRUE(settle({key}));
  EXPECT_TRUE(stays.loaded);
  EXPECT_EQ(stays.loads, 1);
}

// The page goes while a download runs: the thread finishes it, lets go of
// everything it held and touches nothing of the page.
TEST_F(PhotoQueueTest, ADownloadOutlivingItsPageTouchesNothingOfIt) {
  const ShowcaseProduct row = row_of(testing::png(13));
  const std::string key = key_of(row);
  hold(key);
  TestPicture picture(row);
  picture.paint(*queue_);
  ASSERT_TRUE(service_->wait_held(1));

  auto let_go = std::make_shared<std::promise<void>>();
  // Runs when the last reference to the service is dropped. The callback shares the promise, so it
  // stays alive whichever side ends last.
  service_->on_destroyed = [let_go] { let_go->set_value(); };
  std::future<void> released = let_go->get_future();
  owner_.reset();  // the queue goes with its owner
  // TearDown() would otherwise call release() through service_, which is empty by then.
  held_.clear();
  service_->release(key);
  // Drops the test's own reference, so the future becomes ready only when the download has let go
  // of the service as well.
  service_.reset();
  ASSERT_EQ(released.wait_for(10s), std::future_status::ready)
      << "the download thread still holds its job";
  EXPECT_EQ(picture.loads, 0);
  EXPECT_TRUE(fs::exists(cached(key))) << "the download itself completed";
}

TEST_F(PhotoQueueTest, AClosedWindowStopsTheQueueForGood) {
  const ShowcaseProduct row = row_of(testing::png(14));
  const std::string key = key_of(row);
  hold(key);
  TestPicture picture(row);
  picture.paint(*queue_);
  ASSERT_TRUE(service_->wait_held(1));

  closed_ = true;
  queue_->finish();
  EXPECT_FALSE(queue_->polling());
  closed_ = false;  // a stopped queue stays stopped
  service_->release(key);
  // The held download still ends and reports; the finish() after it must throw that result away.
  ASSERT_TRUE(queue_->wait_for_result_for_testing(10s));
  queue_->finish();
  EXPECT_EQ(picture.loads, 0) << "no result is delivered";

  TestPicture other(row_of(testing::png(15)));
  other.paint(*queue_);
  EXPECT_FALSE(queue_->pending(key_of(other.row)));
  EXPECT_FALSE(queue_->polling());
}

// Each delivery prunes the folder, but never the photo just delivered nor
// one still on its way.
TEST_F(PhotoQueueTest, ADeliveryKeepsTheCacheWithinItsBudget) {
  const ShowcaseProduct waiting_row = row_of(testing::png(16));
  const ShowcaseProduct new_row = row_of(testing::png(17));
  const std::string waiting = key_of(waiting_row), delivered = key_of(new_row);
  const std::string old(64, '0');
  const auto now = fs::file_time_type::clock::now();
  fs::create_directories(cached(old).parent_path());
  // By age alone waiting, 20 minutes old, would be pruned before old, 10 minutes old, so its
  // survival shows that a pending key is passed over.
  for (const auto& [key, age] : {std::pair{waiting, 20}, std::pair{old, 10}}) {
    testing::write_file(cached(key), "");
    fs::resize_file(cached(key), 100'000'000);  // sparse; a damaged copy of waiting
    fs::last_write_time(cached(key), now - std::chrono::minutes(age));
  }

  hold(waiting);
  TestPicture first(waiting_row), second(new_row);
  first.paint(*queue_);
  ASSERT_TRUE(service_->wait_held(1));
  second.paint(*queue_);
  ASSERT_TRUE(settle({delivered}));
  EXPECT_TRUE(second.loaded);
  EXPECT_FALSE(fs::exists(cached(old)));
  EXPECT_TRUE(fs::exists(cached(waiting))) << "the oldest, but on its way";
  EXPECT_TRUE(fs::exists(cached(delivered)));

  service_->release(waiting);
  ASSERT_TRUE(settle({waiting}));
  EXPECT_TRUE(first.loaded);
  EXPECT_LT(fs::file_size(cached(waiting)), 100'000'000u) << "replaced whole";
}

}  // namespace
}  // namespace velmora
