#pragma once
// The UI-thread timer host under Qt, and the value cells through which
// workers hand status texts to the window.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "engine/inline_ports.h"
#include "foundation/timer_host.h"

namespace velmora::desktop_qt_host {

// The program's one source of UI timers: each `after` is a single-shot
// precise QTimer, a child of the host. Only the host's thread may schedule;
// after destroy() nothing is scheduled and nothing pending runs.
class QtEventHost : public QObject, public TimerHost {
 public:
  using Identifier = std::uint64_t;

  QtEventHost();

  // The timer-host interface: schedule() without the identifier.
  void after(int milliseconds, std::function<void()> callback) override;
  // Wakes arrive through a socket notifier on a wake signal, so an idle
  // loop sleeps until one comes. RuntimeError from another thread.
  std::shared_ptr<Waker> waker(std::function<void()> callback) override;
  // Runs callback once after max(0, milliseconds) ms, fractions cut off.
  // Nothing (and no identifier used up) once closed; RuntimeError "UI timers
  // must be scheduled on the UI thread" from any other thread.
  std::optional<Identifier> schedule(double milliseconds, std::function<void()> callback);
  // Cancels a pending timer; anything else (fired, cancelled, never issued,
  // nothing) is ignored.
  void after_cancel(std::optional<Identifier> identifier);
  // Closes the host for good and cancels every pending timer.
  void destroy();

  bool closed() const { return closed_; }
  std::size_t pending() const { return pending_.size(); }
  bool is_pending(Identifier identifier) const { return pending_.count(identifier) != 0; }
  // Where a callback's escaped error goes (default: standard error).
  void set_failure_report(std::function<void(const std::string&)> report);

 private:
  void fire(QTimer* timer, Identifier identifier, const std::function<void()>& callback);
  void report(const std::string& text);

  // Read by a refused schedule() from any thread.
  std::atomic<bool> closed_{false};
  std::map<Identifier, QTimer*> pending_;
  Identifier sequence_ = 1;
  std::function<void(const std::string&)> report_;
};

// A cell holding one text; get and set are whole from any thread. It
// notifies nobody: readers poll.
class Value final : public inline_assist::StatusCell {
 public:
  explicit Value(std::string value = {});
  std::string get() const override;
  void set(std::string value) override;

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

}  // namespace velmora::desktop_qt_host
