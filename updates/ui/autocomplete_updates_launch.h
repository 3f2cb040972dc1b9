#pragma once
// The window's side of the dictionary updater: one background check per
// controller, its result polled on the UI thread every 200 ms and shown in
// the dictionary status line.
#include <functional>

#include "foundation/timer_host.h"
#include "window/desktop_modern_controller.h"

namespace velmora::autocomplete_updates {

inline constexpr int POLL_MS = 200;

// Only the first call for a controller starts anything. work: update() when
// empty; timers: the controller's when null.
void launch_check(desktop_modern::Controller& app, std::function<bool()> work = {},
                  TimerHost* timers = nullptr);

}  // namespace velmora::autocomplete_updates
