#pragma once
// Name lookups that never answer: test programs run with the stall shim
// preloaded (LD_PRELOAD, set by CTest), whose getaddrinfo stalls for 15 s on
// every name under STALLED_DOMAIN and cannot be interrupted.
#include <functional>
#include <string>

namespace velmora::testing {

inline constexpr const char* STALLED_DOMAIN = "stalled.velmora.test";

// True when the shim is preloaded into this process.
bool stalled_lookup_ready();
// The line to show when it is not.
std::string stalled_lookup_missing();
// How many lookups have stalled in this process so far, and a wait (of at
// most 10 s) until that many have.
int stalled_lookups();
bool wait_for_stalled_lookups(int count);

// Runs call on a worker group of its own and asks the group to stop once a
// lookup stalls: the message of the OsError the call then threw (empty when
// it threw none), or why it could not tell. The call holds its own state:
// it is let go when the group does not end within a second.
std::string failure_when_stopped(std::function<void()> call);

}  // namespace velmora::testing
