// Line ends of the text files the program writes: the system's own.
#include <gtest/gtest.h>

#include "foundation/platform/text_lines.h"

namespace velmora::seam_test {
namespace {

TEST(TextLinesSeam, TheSystemsOwnLineEnd) {
#ifdef _WIN32
  EXPECT_EQ(platform::text_line_end(), "\r\n");
  EXPECT_EQ(platform::as_text_file("{\n  \"a\": 1\n}"), "{\r\n  \"a\": 1\r\n}");
#else
  EXPECT_EQ(platform::text_line_end(), "\n");
  EXPECT_EQ(platform::as_text_file("{\r\n  \"a\": 1\n}"), "{\n  \"a\": 1\n}");
#endif
}

TEST(TextLinesSeam, EveryLineBreakOnceAndNothingElse) {
  struct Case {
    const char* text;
    const char* crlf;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},  // already converted: not doubled
      {"\n\n", "\r\n\r\n"},
      {"a\rb\r", "a\rb\r"},  // a lone CR is no line break here
      {"\r\r\n", "\r\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::with_line_ends(c.text, "\r\n"), c.crlf) << c.text;
    EXPECT_EQ(platform::with_line_ends(c.crlf, "\n"), platform::with_line_ends(c.text, "\n"))
        << c.text;
  }
}

}  // namespace
}  // namespace velmora::seam_test
