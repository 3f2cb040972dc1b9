/*
 * Hands the path's native narrow bytes to std::fopen without conversion.
 */
#include "foundation/platform/c_file.h"

namespace velmora::platform {

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace velmora::platform
