// The program's entry. It links no Qt: the Qt libraries are chosen first,
// then the bundle is checked, and only then is the Qt application library
// loaded from the program folder.
#include <cstddef>
#include <cstdio>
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
  std::size_t threads_left = 0;
  const int code = hybrid_launcher::main(
      arguments,
      [&threads_left](const std::vector<std::string>& list) {
        std::filesystem::path root = app_paths::root();
        app_library::initialize(root);
        desktop_app::main([&] {
          app_library::run(root, list, qt_libraries::plugin_folder());
          threads_left = app_library::threads_left(root);
        });
      },
      [](bool online) {
        return app_library::self_check(app_paths::root(), online, qt_libraries::plugin_folder());
      });
  // A worker thread let go at quit may still run: static destructors (the
  // libraries' own state among them) must not run under it. Everything is
  // saved by now; the log is flushed and the process ends here.
  if (threads_left > 0) {
    std::fprintf(stderr, "velmora: ending at once: %zu worker thread%s let go at quit\n",
                 threads_left, threads_left == 1 ? "" : "s");
    std::fflush(nullptr);
    library_loader::end_process(code);
  }
  return code;
}
