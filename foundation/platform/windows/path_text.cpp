/*
 * Converts between narrow text and the wide strings of Windows paths; the generic form has forward
 * slashes, while the native one keeps its separators as given.
 */
#include "foundation/platform/path_text.h"

#include "foundation/platform/windows/wide.h"

namespace velmora::platform {

std::filesystem::path to_path(std::string_view utf8) {
  return std::filesystem::path(windows::widen(utf8));
}

std::string path_text(const std::filesystem::path& path) {
  return windows::narrow(path.native());
}

std::string generic_path_text(const std::filesystem::path& path) {
  return windows::narrow(path.generic_wstring());
}

}  // namespace velmora::platform
