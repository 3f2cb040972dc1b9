/*
 * Implements File over a POSIX descriptor: the constructor turns OpenOptions into open flags, and
 * the other methods work on the descriptor kept in handle_. At most one File owns a descriptor,
 * with kClosed marking an object that owns none. Failures are thrown with errno and the stored
 * path, except in the destructor, the move assignment, private_to_user and sync_folder, which
 * cannot throw or answer otherwise.
 */
#include "foundation/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/errors.h"

namespace velmora::platform {
namespace {

int flags_for(const OpenOptions& options) {
  // Keeps the descriptor from leaking into programs started with exec.
  int flags = O_CLOEXEC;
  switch (options.access) {
    case Access::read:
      flags |= O_RDONLY;
      break;
    case Access::write:
      flags |= O_WRONLY;
      break;
    case Access::read_write:
      flags |= O_RDWR;
      break;
  }
  switch (options.creation) {
    case Creation::open_existing:
      break;
    case Creation::open_or_create:
      flags |= O_CREAT;
      break;
    case Creation::truncate_or_create:
      flags |= O_CREAT | O_TRUNC;
      break;
    case Creation::create_new:
      // With O_EXCL even a dangling symbolic link at the name makes the open fail.
      flags |= O_CREAT | O_EXCL;
      break;
  }
  if (!options.follow_links) flags |= O_NOFOLLOW;
  if (options.append) flags |= O_APPEND;
  return flags;
}

int fd_of(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

File::File(const std::filesystem::path& path, const OpenOptions& options) : path_(path) {
  // The process umask can still clear bits of permissions.
  int fd = ::open(path.c_str(), flags_for(options), static_cast<mode_t>(options.permissions));
  if (fd < 0) throw_os_error(path.string(), errno);
  handle_ = fd;
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  // Without this both objects would close the same descriptor.
  other.handle_ = kClosed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed before its number is overwritten; a close error is dropped
    // because the move is noexcept.
    if (is_open()) ::close(fd_of(handle_));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() {
  if (is_open()) ::close(fd_of(handle_));
}

std::size_t File::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_of(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    // A signal that interrupts the call before any byte arrives only repeats the loop.
    if (errno != EINTR) throw_os_error(path_.string(), errno);  // EISDIR for a folder
  }
}

void File::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_of(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_os_error(path_.string(), errno);
    }
    // A short write leaves the tail: if 4 of 10 bytes were taken, the next round offers the other
    // 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void File::flush_to_disk() {
  if (::fsync(fd_of(handle_)) != 0) throw_os_error(path_.string(), errno);
}

void File::close() {
  int fd = fd_of(handle_);
  // Cleared before closing, so a throw here cannot lead the destructor to close the number again.
  // A second close() does nothing.
  handle_ = kClosed;
  if (fd >= 0 && ::close(fd) != 0) throw_os_error(path_.string(), errno);
}

bool File::private_to_user() const {
  struct stat st {};
  // Mask 077 covers the group and other bits: mode 0600 passes, 0640 leaves 040 and fails. A
  // failed fstat also answers false.
  return ::fstat(fd_of(handle_), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw_os_error(to.string(), errno);
}

void sync_folder(const std::filesystem::path& folder) noexcept {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace velmora::platform
