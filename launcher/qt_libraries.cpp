#include "launcher/qt_libraries.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "launcher/library_loader.h"

namespace velmora::qt_libraries {
namespace {

namespace fs = std::filesystem;

const char* const OPTION = "--qt-library-dir";

// The support package holds Qt's D-Bus library, which the Qt GUI library
// needs; the Qt package holds the five libraries, the platform-integration
// library and the plug-ins. The names are the platform's own.
#ifdef _WIN32
const Package SUPPORT{"qt6-support", "qt6-support.package"};
const Package QT{"qt6", "qt6.package"};
const std::vector<std::string> FIVE{"Qt6Core.dll", "Qt6Gui.dll", "Qt6Network.dll", "Qt6Widgets.dll",
                                    "Qt6Svg.dll"};
const char* const SUPPORT_RUNTIME = "Qt6DBus.dll";
const char* const LAYER_RUNTIME = "Qt6OpenGL.dll";
// Windows finds a library's dependencies in the added search folders, so the
// five come first, as the option's description orders them.
const bool SUPPORT_AFTER_CORE = false;
#else
const Package SUPPORT{"qt6-support", "qt6-support.package"};
const Package QT{"qt6", "qt6.package"};
const std::vector<std::string> FIVE{"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Network.so.6",
                                    "libQt6Widgets.so.6", "libQt6Svg.so.6"};
const char* const SUPPORT_RUNTIME = "libQt6DBus.so.6";
const char* const LAYER_RUNTIME = "libQt6XcbQpa.so.6";
// The dynamic loader has no search folders to add at run time: a library's
// dependencies bind to what is loaded already (by name), so each library is
// loaded after the ones it needs. The GUI library needs D-Bus.
const bool SUPPORT_AFTER_CORE = true;
#endif

std::mutex& lock() {
  static std::mutex m;
  return m;
}
fs::path& chosen_plugins() {
  static fs::path p;
  return p;
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

void check_package(const fs::path& root, const Package& package, const std::string& library) {
  if (!is_file(root / platform::to_path(package.folder) / platform::to_path(package.marker)))
    throw ValueError(std::string("교체 라이브러리 폴더에 ") + SUPPORT.folder + " 폴더와 " +
                     QT.folder + " 폴더가 모두 있는지 확인하세요.");
  if (library_loader::is_loaded(library))
    throw ValueError("Qt 라이브러리는 화면을 열기 전에 선택해야 합니다.");
}

}  // namespace

const Package& support_package() {
  return SUPPORT;
}
const Package& qt_package() {
  return QT;
}
const std::vector<std::string>& qt_library_names() {
  return FIVE;
}
std::string support_runtime_name() {
  return SUPPORT_RUNTIME;
}
std::string layer_runtime_name() {
  return LAYER_RUNTIME;
}

fs::path plugin_folder() {
  std::lock_guard guard(lock());
  return chosen_plugins();
}

std::vector<std::string> configure(const std::vector<std::string>& arguments) {
  std::vector<std::string> rest = arguments;
  auto first = std::find(rest.begin(), rest.end(), OPTION);
  if (first == rest.end()) return rest;
  if (first + 1 == rest.end()) throw ValueError("--qt-library-dir 뒤에 폴더 경로가 필요합니다.");
  std::string folder = *(first + 1);
  rest.erase(first, first + 2);
  if (std::find(rest.begin(), rest.end(), OPTION) != rest.end())
    throw ValueError("교체 라이브러리 폴더는 하나만 지정하세요.");
  use_replacement(folder);
  return rest;
}

void use_replacement(const std::string& directory) {
  std::error_code ec;
  fs::path root = platform::canonical_path(fs::absolute(platform::to_path(directory)), ec);
  if (ec) throw_os_error(directory, ec.value());
  // Every check comes before anything in the process changes.
  check_package(root, SUPPORT, SUPPORT_RUNTIME);
  check_package(root, QT, FIVE.front());

  fs::path support = root / platform::to_path(SUPPORT.folder);
  fs::path qt = root / platform::to_path(QT.folder);
  std::vector<fs::path> order;
  for (const std::string& name : FIVE) {
    order.push_back(qt / platform::to_path(name));
    if (SUPPORT_AFTER_CORE && order.size() == 1)
      order.push_back(support / platform::to_path(SUPPORT_RUNTIME));
  }
  if (!SUPPORT_AFTER_CORE) order.push_back(support / platform::to_path(SUPPORT_RUNTIME));
  order.push_back(qt / platform::to_path(LAYER_RUNTIME));
  for (const fs::path& library : order)
    library_loader::load_for_life(library);  // never released

  fs::path plugins = is_folder(qt / "plugins") ? qt / "plugins" : qt / "qt-plugins";
  library_loader::set_environment("QT_PLUGIN_PATH", platform::path_text(plugins));
  library_loader::set_environment("QT_QPA_PLATFORM_PLUGIN_PATH",
                                  platform::path_text(plugins / "platforms"));
  std::lock_guard guard(lock());
  chosen_plugins() = plugins;
}

}  // namespace velmora::qt_libraries
