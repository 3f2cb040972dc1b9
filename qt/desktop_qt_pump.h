#pragma once
// Drives the platform facade's message queue of the UI thread from the Qt
// event loop, so the hidden window's procedure (Native.dispatch) sees
// hotkeys, tray clicks and "TaskbarCreated" in the running program. On the
// simulated desktop nothing else drains that queue: the facade tells the pump
// when something is queued and the pump drains it on its next turn, so an
// idle loop sleeps. On Windows Qt's own dispatcher takes the messages; a back
// end that cannot tell is polled every interval_ms instead.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

#include "windows/win32/types.h"

namespace win32 {
class Api;
}

namespace velmora::desktop_qt_host {

class MessagePump : public QObject {
 public:
  // Pumps the queue of the thread that makes it (the UI thread).
  explicit MessagePump(int interval_ms = 10, QObject* parent = nullptr);
  ~MessagePump() override;

  // Dispatches every message waiting for the calling thread; returns how
  // many. A window procedure's escaped error is reported and the pass goes on.
  int drain();
  void stop();
  bool running() const { return notified_ || timer_.isActive(); }
  // True when the facade tells the pump of new messages (no polling).
  bool notified() const { return notified_; }

 private:
  // Any thread (the facade's notice): drain on the loop's next turn.
  void request();

  QTimer timer_;
  std::shared_ptr<win32::Api> api_;
  win32::DWORD thread_ = 0;
  bool notified_ = false;
  std::atomic<bool> requested_{false};
};

}  // namespace velmora::desktop_qt_host
