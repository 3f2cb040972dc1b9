#pragma once
// Name lookups that never answer: test programs run with the stall shim
// preloaded (LD_PRELOAD, set by CTest), whose getaddrinfo stalls for 15 s on
// every name under STALLED_DOMAIN and cannot be interrupted.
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

}  // namespace velmora::testing
