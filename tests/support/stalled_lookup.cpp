/*
 * Watches the counter exported by the preloaded shim and uses it to stop a worker at the moment
 * its name lookup hangs. Without the shim the counter reads as zero, so waits run to their limit
 * and return false.
 */
#include "tests/support/stalled_lookup.h"

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <thread>

#include "foundation/errors.h"
#include "foundation/workers.h"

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

std::string failure_when_stopped(std::function<void()> call) {
  // Earlier stalls stay in the count: if it is 2 here, the wait below is for 3.
  const int before = stalled_lookups();
  workers::Group group("test-stalled", std::chrono::seconds(1));
  // Shared with the worker, because a call still stuck after the failed join may write its message
  // once this function has returned.
  auto failure = std::make_shared<std::string>();
  group.start([failure, call = std::move(call)] {
    try {
      call();
    } catch (const OsError& error) {
      *failure = error.what();
    }
  });
  if (!wait_for_stalled_lookups(before + 1)) return "no lookup stalled";
  group.stop();
  if (!group.join()) return "not joined within a second of the stop request";
  return *failure;
}

std::string stalled_lookup_missing() {
  return "the stall shim is not preloaded: run this program through ctest, which sets "
         "LD_PRELOAD";
}

}  // namespace velmora::testing
