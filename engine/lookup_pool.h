#pragma once
// The engine's lookup workers. A job not yet started can be cancelled; a
// finished one is polled without waiting; shutting down never waits for a
// running job. The pool's destruction joins its workers, so no worker
// outlives what its jobs use.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/json.h"

namespace velmora::inline_assist {

// Candidate rows (at most 10) and the labels of the sources that failed.
struct LookupResult {
  std::vector<Json> rows;
  std::vector<std::string> errors;
};

class LookupJob {
 public:
  explicit LookupJob(std::function<LookupResult()> work);
  // A job that already holds its result.
  static std::shared_ptr<LookupJob> completed(LookupResult result);

  // True when the job will never run (it had not started).
  bool cancel();
  bool cancelled() const;
  bool done() const;
  // The result, or the job's failure raised again. Only once done().
  LookupResult result() const;

  // Runs the job on the calling thread unless it was cancelled; true when it ran.
  bool run();

 private:
  mutable std::mutex mutex_;
  std::function<LookupResult()> work_;
  enum class State { pending, running, finished, cancelled } state_ = State::pending;
  LookupResult result_;
  std::exception_ptr failure_;
};

class LookupPool {
 public:
  explicit LookupPool(int workers);
  // Shuts down and waits for a running job to finish.
  ~LookupPool();
  LookupPool(const LookupPool&) = delete;
  LookupPool& operator=(const LookupPool&) = delete;

  // `finished`, when given, runs on the worker once the job is done (not
  // when it was cancelled before it started).
  std::shared_ptr<LookupJob> submit(std::function<LookupResult()> work,
                                    std::function<void()> finished = {});
  // Cancels every job that has not started and lets the workers end; does not wait.
  void shutdown();
  int workers() const { return workers_; }

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
  int workers_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora::inline_assist
