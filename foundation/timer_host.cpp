/*
 * Keeps callbacks in a map ordered by due time and runs them one by one on the thread that built
 * the loop. Scheduling adds an entry, and the three run methods take entries out through
 * run_due(), which sleeps on the condition variable until the earliest is due. The mutex guards
 * the timers, the flags and the report, and is released while foreign code runs, so a callback may
 * schedule more work or quit the loop.
 */
#include "foundation/timer_host.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "foundation/errors.h"

namespace velmora {

std::shared_ptr<Waker> TimerHost::waker(std::function<void()>) {
  return nullptr;
}

EventLoop::EventLoop() : owner_(std::this_thread::get_id()) {}

EventLoop::~EventLoop() {
  destroy();
}

void EventLoop::after(int milliseconds, std::function<void()> callback) {
  if (std::this_thread::get_id() != owner_) {
    throw RuntimeError("UI timers must be scheduled on the UI thread");
  }
  std::lock_guard lock(mutex_);
  if (destroyed_) return;
  auto due = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  // The running number breaks ties: two callbacks due at the same instant run in the order they
  // were scheduled.
  timers_.emplace(std::make_pair(due, sequence_++), std::move(callback));
  wake_.notify_all();
}

void EventLoop::quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  wake_.notify_all();
}

void EventLoop::destroy() {
  std::lock_guard lock(mutex_);
  destroyed_ = true;
  timers_.clear();
  wake_.notify_all();
}

std::size_t EventLoop::pending() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void EventLoop::set_failure_report(std::function<void(const std::string&)> report) {
  std::lock_guard lock(mutex_);
  report_ = std::move(report);
}

void EventLoop::report_failure(const std::string& text) {
  std::function<void(const std::string&)> report;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and called outside it, so a report may itself call into the loop
    // without deadlock.
    report = report_;
  }
  if (report) {
    report(text);
  } else {
    std::cerr << "Unhandled failure in a UI timer: " << text << std::endl;
  }
}

// Waits until the first timer is due (or limit passes, or quit) and runs every
// callback that is due by then. Returns false once quit was asked or nothing
// can run before limit.
bool EventLoop::run_due(Clock::time_point limit) {
  std::function<void()> callback;
  {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (timers_.empty()) {
        // Only the owner thread may add timers, and it is the one waiting here, so an empty map
        // without a limit would never fill again.
        if (limit == Clock::time_point::max()) return false;
        if (wake_.wait_until(lock, limit) == std::cv_status::timeout) return false;
        continue;
      }
      auto due = timers_.begin()->first.first;
      if (due > limit) {
        if (wake_.wait_until(lock, limit) == std::cv_status::timeout) return false;
        continue;
      }
      if (due <= Clock::now()) break;
      // A wait may end early or after destroy() emptied the map, so the loop looks at the first
      // timer afresh each time.
      wake_.wait_until(lock, due);
    }
    if (quit_) return false;
    auto first = timers_.begin();
    callback = std::move(first->second);
    // The entry leaves the map before the call, so pending() no longer counts it and the callback
    // can schedule itself again.
    timers_.erase(first);
  }
  try {
    callback();
  } catch (const Error& error) {
    report_failure(error.describe());
  } catch (const std::exception& error) {
    report_failure(error.what());
  } catch (...) {
    report_failure("unknown failure");
  }
  return true;
}

void EventLoop::run() {
  {
    std::lock_guard lock(mutex_);
    quit_ = false;
  }
  while (run_due(Clock::time_point::max())) {
  }
}

void EventLoop::run_for(std::chrono::milliseconds duration) {
  auto limit = Clock::now() + duration;
  {
    std::lock_guard lock(mutex_);
    quit_ = false;
  }
  // One callback runs per call, so the clock is checked between callbacks and a chain of
  // zero-delay timers cannot hold the loop past the limit.
  while (Clock::now() < limit && run_due(limit)) {
  }
}

bool EventLoop::run_until(const std::function<bool()>& predicate,
                          std::chrono::milliseconds timeout) {
  auto limit = Clock::now() + timeout;
  {
    std::lock_guard lock(mutex_);
    quit_ = false;
  }
  while (!predicate()) {
    if (Clock::now() >= limit) return false;
    // Check the predicate at least every 5 ms even when no timer is due.
    auto step = std::min(limit, Clock::now() + std::chrono::milliseconds(5));
    run_due(step);
  }
  return true;
}

}  // namespace velmora
