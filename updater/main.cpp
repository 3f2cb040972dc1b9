// velmora-updater: the update installer program's entry.
#include <string>
#include <vector>

#include "foundation/platform/folders.h"
#include "updater/install_seed.h"
#include "updater/updater_runner.h"

int main(int argc, char** argv) {
  using namespace velmora;
  updater_runner::seed_install_location_for_testing();
  // UTF-8 whatever the system's code page.
  std::vector<std::string> arguments = platform::program_arguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return updater_runner::main_entry(arguments);
}
