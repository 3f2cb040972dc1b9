#pragma once
// Test seam of a development build on the simulated back end: the uninstall
// entry that the installer would have written, taken from the environment.
// On Windows the installer writes the real entry and this does nothing.
namespace velmora::updater_runner {

void seed_install_location_for_testing();

}  // namespace velmora::updater_runner
