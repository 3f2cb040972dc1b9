#pragma once
// Drives the platform facade's message queue of the UI thread from Tk's
// event loop, so the hidden window's procedure (Native.dispatch) sees
// hotkeys and tray clicks under the classic window. On the simulated
// desktop the facade tells the pump when something is queued and a wake of
// the timer host drains it; a back end that cannot tell is polled instead.
#include <atomic>
#include <memory>

#include "classic/tk/tk_timer_host.h"
#include "windows/win32/types.h"

namespace win32 {
class Api;
}

namespace velmora::classic_tk {

class MessagePump {
 public:
  explicit MessagePump(TkTimerHost& host, int interval_ms = 10);
  ~MessagePump();
  MessagePump(const MessagePump&) = delete;
  MessagePump& operator=(const MessagePump&) = delete;

  // Dispatches every message waiting for the calling thread; returns how many.
  // A window procedure's escaped error is reported and the pass goes on.
  int drain();
  void stop();

 private:
  void poll();

  TkTimerHost& host_;
  std::shared_ptr<win32::Api> api_;
  win32::DWORD thread_ = 0;
  int interval_ms_;
  bool notified_ = false;
  bool stopped_ = false;
  std::shared_ptr<Waker> waker_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace velmora::classic_tk
