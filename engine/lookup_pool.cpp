/*
 * Runs lookups on worker threads and keeps each outcome in its job until the owner polls for it.
 * submit() queues a job, a worker takes it in order and calls run(), and the caller reads done()
 * and then result(). Two kinds of lock are involved: the queue's guards the waiting jobs and the
 * stop flag, each job's guards its state and result.
 */
#include "engine/lookup_pool.h"

#include "foundation/errors.h"

namespace velmora::inline_assist {

LookupJob::LookupJob(std::function<LookupResult()> work) : work_(std::move(work)) {}

std::shared_ptr<LookupJob> LookupJob::completed(LookupResult result) {
  // The empty work is never called, because run() refuses a job that is already finished.
  auto job = std::make_shared<LookupJob>(nullptr);
  job->state_ = State::finished;
  job->result_ = std::move(result);
  return job;
}

bool LookupJob::cancel() {
  std::lock_guard lock(mutex_);
  if (state_ == State::pending) state_ = State::cancelled;
  return state_ == State::cancelled;
}

bool LookupJob::cancelled() const {
  std::lock_guard lock(mutex_);
  return state_ == State::cancelled;
}

bool LookupJob::done() const {
  std::lock_guard lock(mutex_);
  // A cancelled job is never done, so a poller that waits for done() does not reach result(),
  // which would throw.
  return state_ == State::finished;
}

LookupResult LookupJob::result() const {
  std::lock_guard lock(mutex_);
  if (state_ != State::finished) throw RuntimeError("lookup result is not ready");
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

bool LookupJob::run() {
  std::function<LookupResult()> work;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::pending) return false;
    state_ = State::running;
    // The state changes under the lock, so only one caller can run the job; the work itself runs
    // unlocked, leaving cancel() and done() free to answer.
    work = std::move(work_);
  }
  LookupResult result;
  std::exception_ptr failure;
  try {
    result = work();
  } catch (...) {
    // An exception leaving a worker thread would end the process, so it is kept for result() to
    // raise.
    failure = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  result_ = std::move(result);
  failure_ = failure;
  state_ = State::finished;
  return true;
}

struct LookupPool::Queue {
  struct Entry {
    std::shared_ptr<LookupJob> job;
    std::function<void()> finished;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Entry> jobs;
  bool stopping = false;
};

namespace {

void work_loop(std::shared_ptr<LookupPool::Queue> queue) {
  for (;;) {
    LookupPool::Queue::Entry entry;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
      if (queue->stopping) return;
      entry = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    // Both calls happen outside the queue lock. finished also follows a job that failed, since
    // run() returns true for it.
    if (entry.job->run() && entry.finished) entry.finished();
  }
}

}  // namespace

LookupPool::LookupPool(int workers) : queue_(std::make_shared<Queue>()), workers_(workers) {
  for (int i = 0; i < workers; ++i)
    threads_.emplace_back(work_loop, queue_);
}

LookupPool::~LookupPool() {
  shutdown();
  for (std::thread& thread : threads_)
    thread.join();
}

std::shared_ptr<LookupJob> LookupPool::submit(std::function<LookupResult()> work,
                                              std::function<void()> finished) {
  auto job = std::make_shared<LookupJob>(std::move(work));
  std::lock_guard lock(queue_->mutex);
  if (queue_->stopping) {
    // After shutdown the caller still gets a job, already cancelled, never null.
    job->cancel();
    return job;
  }
  queue_->jobs.push_back({job, std::move(finished)});
  queue_->wake.notify_one();
  return job;
}

void LookupPool::shutdown() {
  std::lock_guard lock(queue_->mutex);
  queue_->stopping = true;
  for (auto& entry : queue_->jobs)
    entry.job->cancel();
  queue_->jobs.clear();
  queue_->wake.notify_all();
}

}  // namespace velmora::inline_assist
