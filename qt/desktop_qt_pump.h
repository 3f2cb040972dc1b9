#pragma once
// Drives the platform facade's message queue of the UI thread from the Qt
// event loop, so the hidden window's procedure (Native.dispatch) sees
// hotkeys, tray clicks and "TaskbarCreated" in the running program. On the
// simulated desktop nothing else drains that queue; on Windows Qt's own
// dispatcher has usually taken the messages already and a pass finds none.
#include <QObject>
#include <QTimer>

namespace velmora::desktop_qt_host {

class MessagePump : public QObject {
 public:
  // Pumps every interval_ms on the thread that makes it (the UI thread).
  explicit MessagePump(int interval_ms = 10, QObject* parent = nullptr);

  // Dispatches every message waiting for the calling thread; returns how
  // many. A window procedure's escaped error is reported and the pass goes on.
  int drain();
  void stop();
  bool running() const { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace velmora::desktop_qt_host
