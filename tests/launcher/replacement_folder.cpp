/*
 * Builds a replacement Qt folder from the installed libraries, laid out by the package folders,
 * markers and library names that qt_libraries itself reports, so the two agree.
 */
#include "tests/launcher/replacement_folder.h"

#include "launcher/qt_libraries.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

namespace fs = std::filesystem;

fs::path make_replacement_folder(const fs::path& parent, const std::string& plugins_name) {
  const fs::path installed = QT_INSTALLED_LIBRARIES;
  const fs::path installed_plugins = QT_INSTALLED_PLUGINS;
  fs::path root = parent / "replacement";
  fs::path support = root / qt_libraries::support_package().folder;
  fs::path qt = root / qt_libraries::qt_package().folder;
  fs::create_directories(support);
  // Also creates the qt folder that the marker and libraries below need.
  fs::create_directories(qt / plugins_name / "platforms");
  write_file(support / qt_libraries::support_package().marker, "");
  write_file(qt / qt_libraries::qt_package().marker, "");
  fs::copy_file(installed / qt_libraries::support_runtime_name(),
                support / qt_libraries::support_runtime_name());
  // copy_file follows symbolic links, so a versioned link arrives as a real file under the link's
  // name.
  for (const std::string& name : qt_libraries::qt_library_names())
    fs::copy_file(installed / name, qt / name);
  fs::copy_file(installed / qt_libraries::layer_runtime_name(),
                qt / qt_libraries::layer_runtime_name());
  fs::copy_file(installed_plugins / "platforms" / "libqoffscreen.so",
                qt / plugins_name / "platforms" / "libqoffscreen.so");
  // Resolved so that callers can look for these paths in the process's memory map, which shows
  // real paths.
  return fs::canonical(root);
}

}  // namespace velmora::testing
