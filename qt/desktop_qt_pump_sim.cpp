/*
 * Empties one thread's message queue either when the facade gives notice or, if it takes no notice
 * request, on a repeating timer. A notice becomes one queued call on the pump's own thread, and
 * that call drains.
 */
#include "qt/desktop_qt_pump.h"

#include <QMetaObject>

#include "qt/kit/desktop_modern_guard.h"
#include "windows/win32/api.h"

namespace velmora::desktop_qt_host {

MessagePump::MessagePump(int interval_ms, QObject* parent)
    : QObject(parent), api_(win32::api_ptr()), thread_(api_->GetCurrentThreadId()) {
  connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
  notified_ = api_->NotifyQueuePosted(thread_, [this] { request(); }) != 0;
  if (notified_) {
    request();  // whatever came before the pump
    return;
  }
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(interval_ms);
  timer_.start();
}

MessagePump::~MessagePump() {
  stop();
}

void MessagePump::request() {
  // Only the first notice queues a call: five before the loop turns cost one drain.
  if (requested_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before draining, so a message posted during the pass queues another turn.
        requested_ = false;
        if (notified_) drain();
      },
      Qt::QueuedConnection);
}

int MessagePump::drain() {
  win32::Api& api = *api_;
  int count = 0;
  win32::MSG msg{};
  while (api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE) != 0) {
    ++count;
    desktop_modern::guarded("a window procedure", [&] {
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    });
  }
  return count;
}

void MessagePump::stop() {
  timer_.stop();
  // Once this returns the facade calls request() no more.
  if (notified_) api_->NotifyQueuePosted(thread_, {});
  // A call already queued finds this false and drains nothing.
  notified_ = false;
}

}  // namespace velmora::desktop_qt_host
