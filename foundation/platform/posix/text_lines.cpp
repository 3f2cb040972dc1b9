/*
 * Supplies the line end that as_text_file() uses on POSIX systems.
 */
#include "foundation/platform/text_lines.h"

namespace velmora::platform {

std::string_view text_line_end() noexcept {
  return "\n";
}

}  // namespace velmora::platform
