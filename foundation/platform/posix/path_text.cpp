#include "foundation/platform/path_text.h"

// Paths are bytes here, and the program's text is UTF-8: nothing to convert.
namespace velmora::platform {

std::filesystem::path to_path(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string path_text(const std::filesystem::path& path) {
  return path.string();
}

std::string generic_path_text(const std::filesystem::path& path) {
  return path.generic_string();
}

}  // namespace velmora::platform
