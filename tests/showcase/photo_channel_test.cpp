/*
 * Tests the bounded job queue and the worker loop behind photo downloads, with no window involved.
 * Jobs enter through try_put_job and leave through take_job in the same order; serve, on a thread
 * of its own, takes them and leaves one result each, which the test collects with wait_for_result
 * and take_result. Test and worker share the channel and the alive flag by shared_ptr. The channel
 * has to be stopped before the worker is joined, because an idle worker keeps waiting for jobs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "showcase/desktop_showcase_images_channel.h"
#include "tests/showcase/photo_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace dsi = desktop_showcase_images;
using namespace std::chrono_literals;

// The job owns a copy of the row. An empty fetch becomes a null pointer, so a job without a
// transport differs from one whose transport fails.
dsi::PhotoJob job_for(const ShowcaseProduct& row, dsi::PhotoFetch fetch = {}) {
  return {std::make_shared<const ShowcaseProduct>(row),
          fetch ? std::make_shared<const dsi::PhotoFetch>(std::move(fetch)) : nullptr};
}

TEST(PhotoChannel, HoldsThirtyTwoJobsInOrder) {
  testing::TempDir dir;
  dsi::PhotoChannel channel;
  for (int i = 0; i < 32; ++i)
    ASSERT_TRUE(channel.try_put_job(job_for(testing::photo_row(dir.path(), std::to_string(i)))));
  // A full channel refuses at once instead of blocking; taking one job below frees the slot for
  // the same row.
  EXPECT_FALSE(channel.try_put_job(job_for(testing::photo_row(dir.path(), "33rd"))));
  EXPECT_EQ(channel.take_job(0ms)->row->_image_entry->sha256,
            testing::photo_row(dir.path(), "0")._image_entry->sha256);
  EXPECT_TRUE(channel.try_put_job(job_for(testing::photo_row(dir.path(), "33rd"))));
}

// A worker turns every job into a result, a failure into one without a path,
// and ends once the channel stops, also while it waits for a job.
TEST(PhotoChannel, WorkerReportsEachJobAndEndsWhenStopped) {
  testing::TempDir dir;
  auto channel = std::make_shared<dsi::PhotoChannel>();
  auto alive = std::make_shared<std::atomic<bool>>(true);
  std::thread worker(dsi::serve, channel, alive);

  const ShowcaseProduct good = testing::photo_row(dir.path(), "bytes");
  // The digest has the right length, 64, but G is no hex digit, so this job fails without a
  // request and still has to report its key.
  const ShowcaseProduct bad = testing::photo_row(dir.path(), std::string(64, 'G'), 5);
  channel->try_put_job(job_for(good, [](const std::string&, std::size_t) { return "bytes"; }));
  channel->try_put_job(job_for(bad));
  channel->try_put_job(job_for(good));  // cached by now: no transport needed

  std::vector<dsi::PhotoResult> results;
  while (results.size() < 3) {
    ASSERT_TRUE(channel->wait_for_result(10s));
    results.push_back(*channel->take_result());
  }
  EXPECT_EQ(results[0].key, good._image_entry->sha256);
  EXPECT_TRUE(results[0].path);
  EXPECT_EQ(results[1].key, std::string(64, 'G'));
  EXPECT_FALSE(results[1].path);
  EXPECT_TRUE(results[2].path);

  channel->stop();
  worker.join();
  // The flag started as true, so false after join shows that the worker cleared it on its way out.
  EXPECT_FALSE(alive->load());
  EXPECT_FALSE(channel->take_job(0ms)) << "a stopped channel hands out no job";
}

}  // namespace
}  // namespace velmora
