#include "foundation/platform/c_file.h"

#include <string>

namespace velmora::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  // The mode is plain ASCII.
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return ::_wfopen(path.c_str(), wide_mode.c_str());
}

}  // namespace velmora::platform
