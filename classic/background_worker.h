#pragma once
// One worker thread for a classic page's requests. The page polls its jobs
// from the Tk timer; the worker never touches a widget. Shutting down never
// waits: jobs not started are dropped, and a running one is asked to stop (a
// network call gives up). The worker's end waits for it within a bound.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/json.h"
#include "foundation/workers.h"

namespace velmora::classic {

class Job {
 public:
  bool done() const;
  // The work's value, or its failure raised again. Only once done().
  Json take() const;

  // Called once by the worker.
  void finish(Json value, std::exception_ptr failure);

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
  Json value_;
  std::exception_ptr failure_;
};

class BackgroundWorker {
 public:
  BackgroundWorker();
  ~BackgroundWorker();  // shuts down, then waits for the thread within a bound
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Queues work; after shutdown the job never finishes.
  std::shared_ptr<Job> submit(std::function<Json()> work);
  void shutdown();

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
  workers::Group thread_{"classic-worker"};
};

}  // namespace velmora::classic
