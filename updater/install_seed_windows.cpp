/*
 * Supplies an empty body, so the entry point can call it unconditionally.
 */
#include "updater/install_seed.h"

namespace velmora::updater_runner {

void seed_install_location_for_testing() {}

}  // namespace velmora::updater_runner
