#pragma once
// The entry of the Qt user interface: the application object, the
// controller, the main window sized to the screen, then the event loop
// until the controller ends it.
#include <QRect>
#include <QSize>
#include <string>
#include <vector>

namespace velmora::desktop_modern {

// arguments: the process's arguments ("--pharmacy", "--resident",
// "--startup-report" are matched as whole arguments). Failures while the
// interface is built pass to the caller. Returns once the worker threads
// have ended or the quit's deadline has passed; workers::threads_left_at_quit()
// then tells how many were let go.
void run(const std::vector<std::string>& arguments);

// min(1200, width - 40) by min(820, height - 60) of the work area.
QSize start_size(const QRect& available);

}  // namespace velmora::desktop_modern
