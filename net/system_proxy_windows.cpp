/*
 * The Windows definition is a constant, so asking never reads the registry.
 */
#include "net/system_proxy.h"

namespace velmora::net {

bool has_internet_settings() {
  return true;
}

}  // namespace velmora::net
