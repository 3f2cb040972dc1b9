/*
 * Writes an install location into the simulated registry, using two environment variables, so that
 * a development run finds an installed program.
 */
#include <cstdlib>
#include <memory>

#include "updater/install_seed.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::updater_runner {

void seed_install_location_for_testing() {
  if constexpr (VELMORA_PACKAGED) return;
  const char* location = std::getenv("VELMORA_TEST_INSTALL_LOCATION");
  const char* app_id = std::getenv("VELMORA_TEST_APP_ID");
  // The cast gives null for any other back end; then, or with either variable unset, nothing is
  // written.
  auto* sim = dynamic_cast<win32::SimDesktop*>(win32::api_ptr().get());
  if (!location || !app_id || !sim) return;
  sim->set_registry_value(
      win32::HKEY_CURRENT_USER,
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + win32::widen(app_id) + u"_is1",
      u"InstallLocation", win32::widen(location));
}

}  // namespace velmora::updater_runner
