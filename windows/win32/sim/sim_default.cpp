/*
 * Creates a new SimDesktop on each call and returns it as the Api.
 */
#include "windows/win32/default_api.h"
#include "windows/win32/sim/sim_desktop.h"

namespace win32 {

std::shared_ptr<Api> make_default_api() {
  return std::make_shared<SimDesktop>();
}

}  // namespace win32
