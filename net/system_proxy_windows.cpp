#include "knowledge/knowledge_proxy.h"

namespace velmora::knowledge_transport {

bool has_internet_settings() {
  return true;
}

}  // namespace velmora::knowledge_transport
