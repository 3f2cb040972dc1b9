#include "tests/support/stalled_lookup.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace velmora::testing {

namespace {

const int* stall_count() {
  return static_cast<const int*>(::dlsym(RTLD_DEFAULT, "velmora_stalled_lookups"));
}

}  // namespace

bool stalled_lookup_ready() {
  return stall_count() != nullptr;
}

int stalled_lookups() {
  const int* count = stall_count();
  return count ? __atomic_load_n(count, __ATOMIC_ACQUIRE) : 0;
}

bool wait_for_stalled_lookups(int count) {
  for (int i = 0; i < 1000; ++i) {
    if (stalled_lookups() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string stalled_lookup_missing() {
  return "the stall shim is not preloaded: run this program through ctest, which sets "
         "LD_PRELOAD";
}

}  // namespace velmora::testing
