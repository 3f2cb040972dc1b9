// update.lock: open-file-description locks on byte 0, so another process (and
// another open of the file) sees the holder, and closing releases it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/errors.h"
#include "updates/autocomplete_updates.h"

namespace velmora::autocomplete_updates {

namespace {
bool byte_lock(int fd, short type) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = 0;
  region.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &region) == 0;
}
}  // namespace

ProcessLock::ProcessLock(const std::filesystem::path& state) {
  std::filesystem::create_directories(state);
  const std::filesystem::path file = state / "update.lock";
  fd_ = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw_os_error(file.string(), errno);
  off_t length = ::lseek(fd_, 0, SEEK_END);
  if (length == 0 && ::write(fd_, "0", 1) != 1) {
    int error = errno;
    ::close(fd_);
    throw_os_error(file.string(), error);
  }
  if (byte_lock(fd_, F_WRLCK)) {
    held_ = true;
  } else if (errno != EAGAIN && errno != EACCES) {
    int error = errno;
    ::close(fd_);
    throw_os_error(file.string(), error);
  }
}

ProcessLock::~ProcessLock() noexcept(false) {
  bool released = !held_ || byte_lock(fd_, F_UNLCK);
  int error = errno;
  ::close(fd_);
  if (!released && std::uncaught_exceptions() == 0) throw_os_error("update.lock", error);
}

}  // namespace velmora::autocomplete_updates
