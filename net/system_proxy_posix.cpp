#include "net/system_proxy.h"

namespace velmora::net {

// Elsewhere the environment is the whole system proxy configuration.
bool has_internet_settings() {
  return false;
}

}  // namespace velmora::net
