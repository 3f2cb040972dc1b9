// Named mutexes as lock files in a per-user runtime folder: every holder keeps
// a shared flock on the name's file, so "held" means "an exclusive lock is
// refused", and the name vanishes with its last holder.
#include "foundation/platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/errors.h"

namespace velmora::platform {
namespace {

// $XDG_RUNTIME_DIR/velmora, else /tmp/velmora-<uid>; it must be ours and
// closed to others.
std::string runtime_folder() {
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/')
    base = std::string(runtime) + "/velmora";
  else
    base = "/tmp/velmora-" + std::to_string(::getuid());
  ::mkdir(base.c_str(), 0700);
  struct stat info {};
  if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    throw_os_error(base, EACCES);
  return base;
}

// A file name for a mutex name: letters, digits, "._-" kept, the rest %XX.
std::string mutex_file(std::string_view name) {
  std::string out = "mutex-";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Creating and probing names is serialised across processes by one guard
// lock, so "does anyone hold it" and "take it" form one step.
class Guard {
 public:
  explicit Guard(const std::string& folder) {
    const std::string path = folder + "/mutex.guard";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw_os_error(path, errno);
  }
  ~Guard() {
    if (fd_ >= 0) ::close(fd_);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

NamedMutex NamedMutex::create(std::string_view name) {
  const std::string folder = runtime_folder();
  Guard guard(folder);
  const std::string path = folder + "/" + mutex_file(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw_os_error(path, errno);
  bool existed = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::flock(fd, LOCK_SH);  // every holder keeps a shared lock
  return NamedMutex(fd, existed);
}

std::optional<NamedMutex> NamedMutex::open(std::string_view name) {
  const std::string folder = runtime_folder();
  Guard guard(folder);
  const std::string path = folder + "/" + mutex_file(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw_os_error(path, errno);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds the name: it does not exist. The stale file goes.
    ::unlink(path.c_str());
    ::close(fd);
    return std::nullopt;
  }
  ::flock(fd, LOCK_SH);
  return NamedMutex(fd, true);
}

void NamedMutex::release() noexcept {
  // Closing the last descriptor drops the lock.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace velmora::platform
