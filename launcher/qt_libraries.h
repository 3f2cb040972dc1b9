#pragma once
// The replacement Qt library option: "--qt-library-dir <folder>" makes the
// program take its Qt libraries from that folder. It runs before any Qt
// library is in the process; the Qt-linked application library is loaded
// afterwards, so it binds to the replacement copies already loaded.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::qt_libraries {

// The plug-in folder chosen by the last successful use_replacement (empty
// when the option was not given); the application library hands it to Qt's
// library paths before the application object exists.
std::filesystem::path plugin_folder();

// Takes "--qt-library-dir" and its folder out of the arguments (those after
// the program path) and switches to that folder; returns the rest in order.
std::vector<std::string> configure(const std::vector<std::string>& arguments);

// Checks the replacement folder, loads its libraries for the life of the
// process and points Qt's plug-in variables at it.
void use_replacement(const std::string& directory);

// How the libraries of one package are laid out (one table per platform).
struct Package {
  const char* folder;
  const char* marker;
};
const Package& support_package();
const Package& qt_package();
// The five Qt libraries in load order, then the two runtime libraries.
const std::vector<std::string>& qt_library_names();
std::string support_runtime_name();
std::string layer_runtime_name();

}  // namespace velmora::qt_libraries
