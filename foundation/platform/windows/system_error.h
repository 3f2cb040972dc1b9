#pragma once
// Windows error codes turned into the errno-style codes that OsError carries,
// so callers test one set of codes on every system.
#include <string>

namespace velmora::platform::windows {

int errno_of(unsigned long error);
// An OsError for GetLastError() (or error) with context.
[[noreturn]] void throw_last_error(const std::string& context);
[[noreturn]] void throw_error(const std::string& context, unsigned long error);

}  // namespace velmora::platform::windows
