#pragma once
// The UI-thread timer host that Native schedules its pump on. The Qt host
// implements it; tests drive a manual one.
#include <functional>

namespace velmora::desktop_win32 {

class TimerHost {
 public:
  virtual ~TimerHost() = default;
  // Runs callback once, on the UI thread, after the given delay.
  virtual void after(int milliseconds, std::function<void()> callback) = 0;
};

}  // namespace velmora::desktop_win32
