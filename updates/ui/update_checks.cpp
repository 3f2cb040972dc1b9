/*
 * Starts up to two independent update checks for a controller, each under its own condition, so
 * one, both or neither may run.
 */
#include "updates/ui/update_checks.h"

#include <memory>

#include "foundation/app_paths.h"
#include "knowledge/knowledge_client_settings.h"
#include "updates/ui/autocomplete_updates_launch.h"
#include "updates/ui/desktop_updates.h"

namespace velmora::desktop_updates {

void start_update_checks(desktop_modern::Controller& controller) {
  // The controller owns the checker and also serves as its host.
  if (!app_paths::development()) controller.updates = std::make_unique<Updates>(controller);
  if (knowledge_client::local_autocomplete()) autocomplete_updates::launch_check(controller);
}

}  // namespace velmora::desktop_updates
