#include "knowledge/knowledge_proxy.h"

namespace velmora::knowledge_transport {

// Elsewhere the environment is the whole system proxy configuration.
bool has_internet_settings() {
  return false;
}

}  // namespace velmora::knowledge_transport
