#include "foundation/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "foundation/errors.h"

namespace velmora::file_io {

std::string read_file(const std::filesystem::path& path) {
  return read_file(path, std::numeric_limits<std::uintmax_t>::max() - 1);
}

std::string read_file(const std::filesystem::path& path, std::uintmax_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_os_error(path.string(), errno);
  std::string raw;
  char buffer[65536];
  while (raw.size() <= limit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;  // EISDIR for a folder
      ::close(fd);
      throw_os_error(path.string(), error);
    }
    if (n == 0) break;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (raw.size() > limit + 1) raw.resize(limit + 1);
  return raw;
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& where) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_os_error(where.string(), errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace velmora::file_io
