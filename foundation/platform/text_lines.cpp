/*
 * Rewrites line breaks in one pass over the text, either to a given line end or to the system's
 * own.
 */
#include "foundation/platform/text_lines.h"

namespace velmora::platform {

std::string with_line_ends(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone "\r" is ordinary text and stays: with "\n" as line end, "a\r\nb\rc" becomes
    // "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += line_end;
      ++i;
    } else if (text[i] == '\n') {
      out += line_end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string as_text_file(std::string_view text) {
  return with_line_ends(text, text_line_end());
}

}  // namespace velmora::platform
