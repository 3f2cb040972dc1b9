// Open-file-description locks: owned by one open, not by the process, like
// LockFileEx's locks on a handle.
#include "foundation/platform/byte_lock.h"

#include <fcntl.h>

#include <cerrno>

#include "foundation/errors.h"

namespace velmora::platform {
namespace {

bool set_lock(File& file, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  return ::fcntl(static_cast<int>(file.native()), F_OFD_SETLK, &region) == 0;
}

}  // namespace

bool try_lock_range(File& file, std::uint64_t offset, std::uint64_t length) {
  if (set_lock(file, F_WRLCK, offset, length)) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  throw_os_error(file.path().string(), errno);
}

void unlock_range(File& file, std::uint64_t offset, std::uint64_t length) {
  if (!set_lock(file, F_UNLCK, offset, length)) throw_os_error(file.path().string(), errno);
}

}  // namespace velmora::platform
