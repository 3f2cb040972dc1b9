#include "foundation/platform/thread_name.h"

#include <pthread.h>

#include <string>

namespace velmora::platform {

void name_current_thread(std::string_view name) noexcept {
  // Linux keeps 15 bytes and a terminator.
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace velmora::platform
