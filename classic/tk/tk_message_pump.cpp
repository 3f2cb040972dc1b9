/*
 * Moves queued window messages to their procedures from within Tk's event loop. If the host
 * supplies a waker and the facade accepts a notice, drain() runs on each wake; otherwise poll()
 * drains and schedules itself again.
 */
#include "classic/tk/tk_message_pump.h"

#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::classic_tk {

MessagePump::MessagePump(TkTimerHost& host, int interval_ms)
    : host_(host),
      api_(win32::api_ptr()),
      thread_(api_->GetCurrentThreadId()),
      interval_ms_(interval_ms) {
  waker_ = host_.waker([this] { drain(); });
  if (waker_) {
    // The facade's notice holds only a weak reference, so it does not keep the waker alive after
    // stop() drops it.
    std::weak_ptr<Waker> weak = waker_;
    notified_ = api_->NotifyQueuePosted(thread_, [weak] {
      if (auto waker = weak.lock()) waker->wake();
    }) != 0;
  }
  if (notified_) {
    waker_->wake();  // whatever came before the pump
    return;
  }
  poll();
}

MessagePump::~MessagePump() {
  stop();
}

void MessagePump::poll() {
  if (stopped_) return;
  drain();
  // A pending timer may outlast the pump. The token dies with the pump, so the callback checks it
  // before touching any member.
  std::weak_ptr<int> alive = life_;
  host_.after(interval_ms_, [this, alive] {
    if (alive.lock()) poll();
  });
}

int MessagePump::drain() {
  win32::Api& api = *api_;
  int count = 0;
  win32::MSG msg{};
  while (api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE) != 0) {
    ++count;
    try {
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    } catch (const Error& error) {
      host_.report_failure(error.describe());
    } catch (const std::exception& error) {
      host_.report_failure(error.what());
    }
  }
  return count;
}

void MessagePump::stop() {
  if (stopped_) return;
  stopped_ = true;
  // Once this returns the facade calls the notice no more.
  if (notified_) api_->NotifyQueuePosted(thread_, {});
  notified_ = false;
  waker_.reset();
}

}  // namespace velmora::classic_tk
