#pragma once
// The Qt desktop that the application library runs: creates the
// application object, runs the event loop and returns when it has ended.
#include <string>
#include <vector>

namespace velmora::app_entry {

// The page makers of the higher page libraries, for every window made after.
void install_pages();

// arguments: the process's argument list after the Qt option was taken out.
void desktop_run(const std::vector<std::string>& arguments);

}  // namespace velmora::app_entry
