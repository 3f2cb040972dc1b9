/*
 * Reads a file in 64 KiB chunks into one string, stopping once the limit is passed.
 */
#include "foundation/file_io.h"

#include <limits>

#include "foundation/platform/file.h"

namespace velmora::file_io {

std::string read_file(const std::filesystem::path& path) {
  // The - 1 keeps limit + 1 in the other overload from wrapping to 0.
  return read_file(path, std::numeric_limits<std::uintmax_t>::max() - 1);
}

std::string read_file(const std::filesystem::path& path, std::uintmax_t limit) {
  platform::File file(path, {});
  std::string raw;
  char buffer[65536];
  while (raw.size() <= limit) {
    std::size_t n = file.read(buffer, sizeof buffer);
    if (n == 0) break;
    raw.append(buffer, n);
  }
  if (raw.size() > limit + 1) raw.resize(limit + 1);
  return raw;
}

}  // namespace velmora::file_io
