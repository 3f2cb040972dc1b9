/*
 * Maps Windows error codes to errno values and throws them with a context text. Several codes
 * share one value, so the exact Windows code is lost on the way, and a code without a case becomes
 * EIO.
 */
#include "foundation/platform/windows/system_error.h"

#include <windows.h>

#include <cerrno>

#include "foundation/errors.h"

namespace velmora::platform::windows {

int errno_of(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    // A file that another process holds open thus looks the same as one without permission.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    // The link functions take ENOTDIR, like ENOENT, as a missing entry.
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
    case 681:  // ERROR_STOPPED_ON_SYMLINK
      return ELOOP;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

void throw_error(const std::string& context, unsigned long error) {
  throw_os_error(context, errno_of(error));
}

// Must run before other calls change the last error; after cleanup, pass a saved code to
// throw_error.
void throw_last_error(const std::string& context) {
  throw_error(context, GetLastError());
}

}  // namespace velmora::platform::windows
