/*
 * Runs submitted work on worker threads and hands each result to its callback on the thread that
 * calls poll. submit queues a task and keeps an entry for it, a worker runs the task, and poll
 * later finds it finished. The queue and each task have their own mutex. jobs_ and generations_
 * have none, so submit, invalidate and poll belong on one thread.
 */
#include "window/desktop_modern_jobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "foundation/errors.h"

namespace velmora::desktop_modern {

struct JobPool::Task {
  explicit Task(Work work) : work(std::move(work)) {}

  // Runs the work unless it was cancelled before it started.
  void run() {
    {
      // The lock covers only the change of state. Holding it during the work would make cancel and
      // finished wait for the whole job.
      std::lock_guard lock(mutex);
      if (state != State::pending) return;
      state = State::running;
    }
    std::any result;
    std::exception_ptr failure;
    try {
      result = work();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    value = std::move(result);
    error = failure;
    // Frees what the work captured before the task counts as finished. Nothing writes to the task
    // afterwards, so poll can read value and error without the lock.
    work = nullptr;
    state = State::finished;
  }
  void cancel() {
    std::lock_guard lock(mutex);
    // A running task is left to finish; its result is lost because invalidate removes its entry.
    if (state == State::pending) state = State::cancelled;
  }
  bool finished() {
    std::lock_guard lock(mutex);
    return state == State::finished;
  }

  std::mutex mutex;
  Work work;
  enum class State { pending, running, finished, cancelled } state = State::pending;
  std::any value;
  std::exception_ptr error;
};

// Shared with the workers, so a worker let go after the wait at the pool's
// end never touches a freed pool.
struct JobPool::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Task>> waiting;
  bool stopped = false;

  static void serve(std::shared_ptr<Queue> queue) {
    while (true) {
      std::shared_ptr<Task> next;
      {
        std::unique_lock lock(queue->mutex);
        queue->wake.wait(lock, [&] { return queue->stopped || !queue->waiting.empty(); });
        // Tested before taking a task, so a stopped queue starts no more work.
        if (queue->stopped) return;
        next = std::move(queue->waiting.front());
        queue->waiting.pop_front();
      }
      next->run();
    }
  }
};

JobPool::JobPool(int workers) : queue_(std::make_shared<Queue>()), workers_("velmora-query") {
  for (int index = 0; index < workers; ++index)
    workers_.start([queue = queue_] { Queue::serve(queue); });
}

JobPool::~JobPool() {
  join();
}

int JobPool::invalidate(const std::string& key) {
  // A key seen for the first time starts at 0, so its first generation is 1.
  const int generation = ++generations_[key];
  for (auto entry = jobs_.begin(); entry != jobs_.end(); ++entry) {
    if (entry->key != key) continue;
    entry->task->cancel();
    jobs_.erase(entry);
    // submit invalidates before it adds, so a key has at most one entry and the search can end
    // here.
    break;
  }
  return generation;
}

void JobPool::submit(const std::string& key, Work work, Done done) {
  const int generation = invalidate(key);
  auto task = std::make_shared<Task>(std::move(work));
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stopped) throw RuntimeError("cannot schedule new jobs after shutdown");
    queue_->waiting.push_back(task);
  }
  queue_->wake.notify_one();
  jobs_.push_back({key, generation, std::move(task), std::move(done)});
}

void JobPool::poll() {
  // A callback may submit or invalidate and so change jobs_; the pass walks a copy.
  const std::vector<Entry> snapshot = jobs_;
  for (const Entry& entry : snapshot) {
    if (!entry.task->finished()) continue;
    for (auto kept = jobs_.begin(); kept != jobs_.end(); ++kept) {
      if (kept->task == entry.task) {
        // Removed before its callback runs, so a callback that throws is not called again for this
        // job.
        jobs_.erase(kept);
        break;
      }
    }
    // An earlier callback in this pass may have replaced the job: the copy still says generation 1
    // while the key is at 2, and the old result is skipped.
    if (generations_[entry.key] != entry.generation) continue;
    entry.done(entry.task->value, entry.task->error);
  }
}

void JobPool::shutdown() {
  std::deque<std::shared_ptr<Task>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopped = true;
    dropped.swap(queue_->waiting);
  }
  for (const auto& task : dropped)
    task->cancel();
  queue_->wake.notify_all();
  workers_.stop();
}

bool JobPool::join() {
  shutdown();
  return workers_.join();
}

}  // namespace velmora::desktop_modern
