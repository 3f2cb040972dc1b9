#pragma once
// Winsock for the seam's socket files: started once per process, and its
// error codes turned into the errno-style codes that OsError carries, so the
// callers above the seam test one set of codes on every system.
#include <string>

namespace velmora::platform::windows {

// Starts Winsock 2.2 on first use (thread-safe); OsError when it cannot.
void ensure_winsock();
int errno_of_socket_error(int error);
// An OsError (or TimeoutError for a time-out) for a Winsock error code.
[[noreturn]] void throw_socket_error(const std::string& context, int error);

}  // namespace velmora::platform::windows
