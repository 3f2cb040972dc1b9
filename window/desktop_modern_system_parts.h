#pragma once
// The controller's Windows layer and engine in the running program: the
// hidden window with the tray icon and mode hotkeys, and the inline engine
// over the platform facade.
#include "window/desktop_modern_controller.h"

namespace velmora::desktop_modern {

// Mode hotkeys reach controller.invoke, tray clicks controller.show_settings.
Controller::Parts system_parts(Controller& controller);

}  // namespace velmora::desktop_modern
