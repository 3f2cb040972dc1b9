#pragma once
// The UI-thread timer host that Native schedules its pump on: the system's
// one timer-host interface (the Qt host and the plain event loop implement it).
#include "foundation/timer_host.h"

namespace velmora::desktop_win32 {

using TimerHost = velmora::TimerHost;

}  // namespace velmora::desktop_win32
