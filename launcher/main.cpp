// The program's entry. It links no Qt: the Qt libraries are chosen first,
// then the bundle is checked, and only then is the Qt application library
// loaded from the program folder.
#include <string>
#include <vector>

#include "foundation/app_paths.h"
#include "foundation/platform/folders.h"
#include "launcher/app_library.h"
#include "launcher/desktop_start_guard.h"
#include "launcher/hybrid_launcher.h"
#include "launcher/library_loader.h"
#include "launcher/qt_libraries.h"

int main(int argc, char** argv) {
  using namespace velmora;
  library_loader::restrict_search_path();
  // UTF-8 whatever the system's code page, so any folder name works.
  const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
  return hybrid_launcher::main(
      arguments,
      [](const std::vector<std::string>& list) {
        std::filesystem::path root = app_paths::root();
        app_library::initialize(root);
        desktop_app::main([&] { app_library::run(root, list, qt_libraries::plugin_folder()); });
      },
      [](bool online) {
        return app_library::self_check(app_paths::root(), online, qt_libraries::plugin_folder());
      });
}
