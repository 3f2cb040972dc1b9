/*
 * Runs callbacks on the UI thread, either after a delay or when another thread asks for it.
 * Delayed calls are single-shot QTimers listed in pending_ until they fire or are cancelled. Wakes
 * from other threads go through a signal that a QSocketNotifier watches in the UI thread's event
 * loop. Exceptions from callbacks of both kinds end in report(), and destroy() stops both kinds
 * from running. Value is separate: a string behind a mutex.
 */
#include "qt/desktop_qt_host.h"

#include <QSocketNotifier>
#include <QThread>
#include <climits>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/wake_signal.h"
#include "qt/kit/desktop_modern_guard.h"

namespace velmora::desktop_qt_host {
namespace {

// Fractions are cut off, so 16.7 gives 16 and 0.9 gives 0. The range is checked first because
// casting a double that does not fit an int is undefined.
int interval(double milliseconds) {
  if (!(milliseconds > 0)) return 0;  // negative and NaN alike
  if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::trunc(milliseconds));
}

// What the waking threads hold. Wakes fold into one until the UI thread
// has taken them.
class SignalWaker final : public Waker {
 public:
  SignalWaker() : signal(std::make_shared<platform::WakeSignal>()) {}
  // The watch on the UI thread sees the signal, finds the waker gone and ends.
  ~SignalWaker() override { signal->raise(); }
  void wake() noexcept override {
    // Only the wake that turns pending from false to true raises the signal; later ones rely on
    // the callback that is still to come.
    if (!pending.exchange(true, std::memory_order_acq_rel)) signal->raise();
  }

  std::atomic<bool> pending{false};
  const std::shared_ptr<platform::WakeSignal> signal;
};

}  // namespace

QtEventHost::QtEventHost() : QObject(nullptr) {}

std::shared_ptr<Waker> QtEventHost::waker(std::function<void()> callback) {
  if (QThread::currentThread() != thread())
    throw RuntimeError("UI timers must be scheduled on the UI thread");
  auto waker = std::make_shared<SignalWaker>();
  // The notifier keeps the signal open for as long as it watches it.
  std::shared_ptr<platform::WakeSignal> signal = waker->signal;
  // A weak reference, so the connection does not keep the waker alive: dropping the last outside
  // reference is what ends the watch.
  std::weak_ptr<SignalWaker> weak = waker;
  auto* notifier = new QSocketNotifier(signal->handle(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this,
          [this, notifier, signal, weak, callback = std::move(callback)] {
            // Cleared before pending is reset. The other way round, a wake in between could have
            // its signal wiped while pending stayed true, and no later wake would raise it again.
            signal->clear();
            std::shared_ptr<SignalWaker> alive = weak.lock();
            if (!alive) {
              notifier->setEnabled(false);
              notifier->deleteLater();
              return;
            }
            // Taken before the callback runs, so a wake during it comes again.
            alive->pending.store(false, std::memory_order_release);
            // After destroy() the signal is still drained, but the callback no longer runs.
            if (closed_) return;
            try {
              callback();
            } catch (...) {
              report(desktop_modern::describe_current_error());
            }
          });
  return waker;
}

void QtEventHost::report(const std::string& text) {
  if (report_) {
    report_(text);
  } else {
    std::cerr << "Unhandled failure in a UI timer: " << text << std::endl;
  }
}

void QtEventHost::after(int milliseconds, std::function<void()> callback) {
  schedule(milliseconds, std::move(callback));
}

std::optional<QtEventHost::Identifier> QtEventHost::schedule(double milliseconds,
                                                             std::function<void()> callback) {
  // A closed host returns nullopt without looking at the thread; after_cancel() accepts that value
  // and does nothing.
  if (closed_) return std::nullopt;
  if (QThread::currentThread() != thread())
    throw RuntimeError("UI timers must be scheduled on the UI thread");
  const Identifier identifier = sequence_++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  pending_.emplace(identifier, timer);
  connect(timer, &QTimer::timeout, this, [this, timer, identifier, callback = std::move(callback)] {
    fire(timer, identifier, callback);
  });
  timer->start(interval(milliseconds));
  return identifier;
}

void QtEventHost::fire(QTimer* timer, Identifier identifier,
                       const std::function<void()>& callback) {
  // Removed before the callback runs, so a callback that cancels its own identifier finds nothing
  // to cancel.
  pending_.erase(identifier);
  // The callback lives in the connection, which dies with the timer: keep a
  // copy so a callback may cancel or re-schedule freely.
  const std::function<void()> run = callback;
  timer->deleteLater();
  if (closed_) return;
  try {
    run();
  } catch (...) {
    report(desktop_modern::describe_current_error());
  }
}

// An unknown, fired or already cancelled identifier is ignored, so callers need not keep track.
void QtEventHost::after_cancel(std::optional<Identifier> identifier) {
  if (!identifier) return;
  auto found = pending_.find(*identifier);
  if (found == pending_.end()) return;
  QTimer* timer = found->second;
  pending_.erase(found);
  timer->stop();
  timer->deleteLater();
}

void QtEventHost::destroy() {
  if (closed_) return;
  closed_ = true;
  // The identifiers are copied first because after_cancel() erases from pending_, which would
  // invalidate the iterator of a loop over it.
  std::vector<Identifier> identifiers;
  for (const auto& entry : pending_)
    identifiers.push_back(entry.first);
  for (Identifier identifier : identifiers)
    after_cancel(identifier);
}

void QtEventHost::set_failure_report(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

Value::Value(std::string value) : value_(std::move(value)) {}

std::string Value::get() const {
  // The copy to return is made while the lock is held, so a set() from another thread cannot
  // change it halfway.
  std::lock_guard lock(mutex_);
  return value_;
}

void Value::set(std::string value) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
}

}  // namespace velmora::desktop_qt_host
