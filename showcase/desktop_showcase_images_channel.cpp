/*
 * Moves photo jobs to the download threads and their results back, both queues under one mutex
 * with a condition variable for each direction. serve() loops on take_job(), runs fetch_photo()
 * without holding the lock and posts a result for the job it took. stop() lets a download in hand
 * finish; jobs still queued are then not handed out.
 */
#include "showcase/desktop_showcase_images_channel.h"

#include <utility>

#include "foundation/platform/thread_name.h"

namespace velmora::desktop_showcase_images {

bool PhotoChannel::try_put_job(PhotoJob job) {
  {
    std::lock_guard lock(mutex_);
    if (jobs_.size() >= CAPACITY) return false;
    jobs_.push_back(std::move(job));
  }
  // Notified after the lock is released, so the woken worker need not wait for the mutex; one job
  // needs only one worker.
  job_ready_.notify_one();
  return true;
}

std::optional<PhotoJob> PhotoChannel::take_job(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  job_ready_.wait_for(lock, wait, [&] { return stopped_.load() || !jobs_.empty(); });
  // Stopping wins over waiting jobs: with three queued, a worker that wakes after stop() still
  // gets none.
  if (stopped_.load() || jobs_.empty()) return std::nullopt;
  PhotoJob job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void PhotoChannel::put_result(PhotoResult result) {
  {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
  }
  result_ready_.notify_all();
}

std::optional<PhotoResult> PhotoChannel::take_result() {
  std::lock_guard lock(mutex_);
  if (results_.empty()) return std::nullopt;
  PhotoResult result = std::move(results_.front());
  results_.pop_front();
  return result;
}

bool PhotoChannel::wait_for_result(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return result_ready_.wait_for(lock, wait, [&] { return !results_.empty(); });
}

void PhotoChannel::stop() {
  {
    // Under the lock, so a worker between its test and its wait cannot miss it.
    std::lock_guard lock(mutex_);
    stopped_.store(true);
  }
  job_ready_.notify_all();
}

void serve(std::shared_ptr<PhotoChannel> channel, std::shared_ptr<std::atomic<bool>> alive) {
  platform::name_current_thread("shop-photo");
  while (!channel->stopped()) {
    std::optional<PhotoJob> job = channel->take_job(std::chrono::seconds(1));
    if (!job) continue;
    // The key is set before the download, so a failed job still names its photo; it is empty for a
    // row without an image entry.
    PhotoResult result{job->row->_image_entry ? job->row->_image_entry->sha256 : std::string(),
                       std::nullopt};
    try {
      static const PhotoFetch none;
      result.path = fetch_photo(*job->row, job->transport ? *job->transport : none);
    } catch (...) {
      // Any failure is a photo in back-off, never the end of the thread.
    }
    channel->put_result(std::move(result));
  }
  alive->store(false);
}

}  // namespace velmora::desktop_showcase_images
