#pragma once
// The main window's background jobs: slow work (an Excel preview, a search)
// runs on three "velmora-query" workers, and its result comes back on the UI
// thread when the window polls. One job per key: a newer submit or an
// invalidate of the same key drops the older job's result, whatever state it
// is in. The pool's end stops and joins its workers within a bound, so no job
// outlives the window that the program's exit follows.
#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/workers.h"

namespace velmora::desktop_modern {

class JobPool {
 public:
  using Work = std::function<std::any()>;
  // (value, nullptr) or ({}, the error the work raised).
  using Done = std::function<void(std::any value, std::exception_ptr error)>;

  explicit JobPool(int workers = 3);
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // The key's new job; RuntimeError after shutdown (the old job is dropped all the same).
  void submit(const std::string& key, Work work, Done done);
  // Drops the key's pending job; returns the key's new generation.
  int invalidate(const std::string& key);
  // Delivers the finished jobs in the order of their latest submit. A done
  // callback's failure ends the pass; the rest stay for the next one.
  void poll();
  bool empty() const { return jobs_.empty(); }
  // Cancels queued work, asks a running job to stop (its network waits and
  // long loops give up) and lets the workers end; never waits.
  void shutdown();
  // shutdown(), then waits at most workers::QUIT_WAIT (while the program
  // quits, until the quit's one deadline) for the workers to end. True when
  // they did.
  bool join();

  struct Queue;
  struct Task;

 private:
  struct Entry {
    std::string key;
    int generation;
    std::shared_ptr<Task> task;
    Done done;
  };

  std::shared_ptr<Queue> queue_;
  workers::Group workers_;
  std::vector<Entry> jobs_;
  std::map<std::string, int> generations_;
};

}  // namespace velmora::desktop_modern
