/*
 * Ties the system error classes to errno values, with ENOENT standing for a missing file.
 */
#include "foundation/errors.h"

#include <cerrno>
#include <cstring>

namespace velmora {

bool OsError::not_found() const noexcept {
  return errno_value_ == ENOENT;
}

FileNotFoundError::FileNotFoundError(const std::string& message) : OsError(message, ENOENT) {}

void throw_os_error(const std::string& context, int errno_value) {
  std::string message = std::strerror(errno_value);
  if (!context.empty()) message += ": '" + context + "'";
  // Tested before the general throw, so a handler for FileNotFoundError catches this case.
  if (errno_value == ENOENT) throw FileNotFoundError(message);
  throw OsError(message, errno_value);
}

}  // namespace velmora
