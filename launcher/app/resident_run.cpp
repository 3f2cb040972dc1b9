// The resident desktop: the window library's entry builds the application
// object, the controller and the main window, and runs the event loop.
#include "launcher/app/desktop_run.h"
#include "window/desktop_modern_run.h"

namespace velmora::app_entry {

void desktop_run(const std::vector<std::string>& arguments) {
  desktop_modern::run(arguments);
}

}  // namespace velmora::app_entry
