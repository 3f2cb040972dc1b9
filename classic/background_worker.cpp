/*
 * Runs submitted functions one at a time, in order, on a single thread. submit() queues the work
 * with a Job and wakes serve(), which runs it and leaves the value or exception in that Job for
 * the caller to poll. The queue has one mutex and each Job its own.
 */
#include "classic/background_worker.h"

#include <condition_variable>
#include <deque>
#include <utility>

namespace velmora::classic {

struct BackgroundWorker::Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<std::function<Json()>, std::shared_ptr<Job>>> tasks;
  bool stopped = false;
};

namespace {

void serve(const std::shared_ptr<BackgroundWorker::Queue>& queue) {
  for (;;) {
    std::function<Json()> work;
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(queue->mutex);
      queue->ready.wait(lock, [&] { return queue->stopped || !queue->tasks.empty(); });
      // Tested before the tasks, so a stop wins over waiting work.
      if (queue->stopped) return;
      work = std::move(queue->tasks.front().first);
      job = std::move(queue->tasks.front().second);
      queue->tasks.pop_front();
    }
    Json value;
    std::exception_ptr failure;
    // Runs without the queue's lock, so submit() and shutdown() need not wait for it. A caught
    // exception keeps the thread alive for the next job.
    try {
      value = work();
    } catch (...) {
      failure = std::current_exception();
    }
    job->finish(std::move(value), failure);
  }
}

}  // namespace

bool Job::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

Json Job::take() const {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  return value_;
}

void Job::finish(Json value, std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
  failure_ = failure;
  done_ = true;
}

BackgroundWorker::BackgroundWorker() : queue_(std::make_shared<Queue>()) {
  // The thread shares ownership of the queue and never refers to the worker itself.
  thread_.start([queue = queue_] { serve(queue); });
}

BackgroundWorker::~BackgroundWorker() {
  shutdown();
  thread_.join();
}

std::shared_ptr<Job> BackgroundWorker::submit(std::function<Json()> work) {
  auto job = std::make_shared<Job>();
  std::lock_guard lock(queue_->mutex);
  if (!queue_->stopped) queue_->tasks.emplace_back(std::move(work), job);
  queue_->ready.notify_one();
  return job;
}

void BackgroundWorker::shutdown() {
  std::lock_guard lock(queue_->mutex);
  queue_->stopped = true;
  queue_->tasks.clear();
  queue_->ready.notify_one();
  thread_.stop();
}

}  // namespace velmora::classic
