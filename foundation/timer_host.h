#pragma once
// The UI-thread timer host. The engine, the Windows layer and the windows run
// their periodic work on it; the Qt host implements it under Qt, and EventLoop
// below serves programs and tests without Qt.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace velmora {

// Lets another thread have work run on the UI thread now rather than at the
// next timer. wake() never allocates, blocks or takes a lock, so a keyboard
// hook procedure may call it; wakes before the UI thread runs make one call.
class Waker {
 public:
  virtual ~Waker() = default;
  virtual void wake() noexcept = 0;
};

class TimerHost {
 public:
  virtual ~TimerHost() = default;
  // Runs callback once, on the UI thread, after about `milliseconds` ms.
  virtual void after(int milliseconds, std::function<void()> callback) = 0;
  // On the UI thread: a waker whose wake() runs callback on the UI thread
  // soon, until the waker is released or the host closes. None when this
  // host cannot be woken from other threads; its timers alone drive the work.
  virtual std::shared_ptr<Waker> waker(std::function<void()> callback);
};

// A small single-threaded event loop: the thread that builds it is its UI
// thread. Only that thread may schedule ("UI timers must be scheduled on the
// UI thread"); quit() may come from any thread. A failure that escapes a
// callback goes to the failure report and the loop goes on.
class EventLoop final : public TimerHost {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  void after(int milliseconds, std::function<void()> callback) override;

  // Runs due callbacks until quit() (or until nothing is scheduled any more).
  void run();
  // Runs due callbacks for about `duration`, then returns.
  void run_for(std::chrono::milliseconds duration);
  // Runs until predicate() holds or timeout passes; returns predicate().
  bool run_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Ends run() at the next opportunity; safe from any thread.
  void quit();
  // After destroy() nothing is scheduled any more and pending callbacks never run.
  void destroy();

  std::size_t pending() const;
  // Where failures escaping a callback are reported (default: standard error).
  void set_failure_report(std::function<void(const std::string&)> report);

 private:
  bool run_due(Clock::time_point limit);
  void report_failure(const std::string& text);

  std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> timers_;
  std::uint64_t sequence_ = 0;
  bool quit_ = false;
  bool destroyed_ = false;
  std::function<void(const std::string&)> report_;
};

}  // namespace velmora
