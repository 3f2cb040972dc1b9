#pragma once
// The classic window's own hosted services: the Windows layer and the
// inline engine, both on the window's Tk timers.
#include <memory>

#include "classic/desktop_app.h"

namespace velmora::desktop_app {

// Native on the Tk root: mode hotkeys reach app.invoke, tray clicks
// app.show_settings; a handler's escaped failure goes to Tk's report.
std::unique_ptr<desktop_modern::ModeLayer> make_native(App& app);
// Inline on the Tk root, reading app.settings() at each call and writing
// its state into the status line.
std::unique_ptr<desktop_modern::Engine> make_engine(App& app);

}  // namespace velmora::desktop_app
