// The program's entry. For now it checks its folders and build constants and
// prints its version; the resident window comes with the desktop layers.
#include <filesystem>
#include <iostream>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/product_edition.h"
#include "foundation/release_info.h"

int main() {
  using namespace velmora;
  try {
    namespace fs = std::filesystem;
    std::cout << product_edition::NAME << " " << release_info::VERSION << "\n";
    std::cout << "program folder: " << app_paths::root().string() << "\n";
    std::cout << "configuration folder: " << app_paths::config().string() << "\n";
    bool ok = true;
    for (const char* folder : {"assets", "data"}) {
      std::error_code ec;
      bool present = fs::is_directory(app_paths::root() / folder, ec);
      std::cout << folder << ": " << (present ? "ok" : "missing") << "\n";
      ok = ok && present;
    }
    if (release_info::VERSION.empty() ||
        release_info::UPDATE_URL.find(release_info::RELEASE_REPOSITORY) == std::string::npos) {
      std::cout << "build constants: inconsistent\n";
      ok = false;
    }
    return ok ? 0 : 1;
  } catch (const Error& e) {
    std::cerr << e.describe() << "\n";
    return 1;
  }
}
