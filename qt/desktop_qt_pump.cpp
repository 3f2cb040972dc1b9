/*
 * Polls the message queue of the thread it runs on from a precise Qt timer and passes each message
 * to its window procedure until stopped.
 */
#include "qt/desktop_qt_pump.h"

#include "qt/kit/desktop_modern_guard.h"
#include "windows/win32/api.h"

namespace velmora::desktop_qt_host {

MessagePump::MessagePump(int interval_ms, QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(interval_ms);
  connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
  timer_.start();
}

int MessagePump::drain() {
  win32::Api& api = win32::api();
  int count = 0;
  win32::MSG msg{};
  while (api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE) != 0) {
    ++count;
    // The guard sits inside the loop, so one message's error is reported and the next message is
    // still taken.
    desktop_modern::guarded("a window procedure", [&] {
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    });
  }
  return count;
}

void MessagePump::stop() {
  timer_.stop();
}

}  // namespace velmora::desktop_qt_host
