#pragma once
// What a controller outside test mode starts for updates: the program-update
// checker (not in a development build) and the dictionary-update check
// (when autocomplete runs from the local dictionary).
#include "window/desktop_modern_controller.h"

namespace velmora::desktop_updates {

void start_update_checks(desktop_modern::Controller& controller);

}  // namespace velmora::desktop_updates
