#pragma once
// What the photo queue on the GUI thread and its download threads share:
// the jobs, the finished results and the stop flag. The threads hold this
// (and the rows and transports of their jobs) by shared_ptr and nothing else,
// so a download that outlives its page touches nothing freed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "showcase/desktop_showcase_images.h"

namespace velmora::desktop_showcase_images {

struct PhotoJob {
  std::shared_ptr<const ShowcaseProduct> row;
  // Null: the download has no transport.
  std::shared_ptr<const PhotoFetch> transport;
};

struct PhotoResult {
  std::string key;  // the photo's sha256
  // The verified cached photo; none when the job failed.
  std::optional<std::filesystem::path> path;
};

class PhotoChannel {
 public:
  static constexpr std::size_t CAPACITY = 32;

  // Queues the job unless CAPACITY jobs wait; never blocks.
  bool try_put_job(PhotoJob job);
  // The oldest job, or none when none came within wait or the channel stopped.
  std::optional<PhotoJob> take_job(std::chrono::milliseconds wait);

  void put_result(PhotoResult result);
  // The oldest finished result, or none.
  std::optional<PhotoResult> take_result();
  // Whether a result is there or arrives within wait (tests wait on it).
  bool wait_for_result(std::chrono::milliseconds wait);

  // One way: a stopped channel stays stopped, and waiting workers wake.
  void stop();
  bool stopped() const { return stopped_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable job_ready_;
  std::condition_variable result_ready_;
  std::deque<PhotoJob> jobs_;
  std::deque<PhotoResult> results_;
  std::atomic<bool> stopped_{false};
};

// One download thread's loop ("shop-photo"): runs jobs until the channel
// stops, waiting at most a second at a time; every failure becomes a result
// without a path. alive reads false once the loop has ended.
void serve(std::shared_ptr<PhotoChannel> channel, std::shared_ptr<std::atomic<bool>> alive);

}  // namespace velmora::desktop_showcase_images
