// UTF-16 text at the boundary and the Windows command-line rules.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

// The emoji lies outside the basic plane and takes two UTF-16 units. Half of such a pair has no
// UTF-8 form, so narrow throws for either half.
TEST(WideTest, ConvertsBothWays) {
  EXPECT_EQ(win32::widen("가a😀"), u"가a\U0001F600");
  EXPECT_EQ(win32::narrow(u"가a\U0001F600"), "가a😀");
  EXPECT_THROW(win32::narrow(std::u16string(1, u'\xD800')), ValueError);
  EXPECT_THROW(win32::narrow(u"a\xDC00"), ValueError);
}

// Covers what quoting can lose: empty arguments, inner quotes, blanks, and backslashes before a
// closing quote.
TEST(WideTest, CommandLinesRoundTrip) {
  const std::vector<std::vector<std::u16string>> cases = {
      {u"C:\\Velmora\\VelmoraUpdater.exe", u"C:\\Users\\김 약사\\update.json", u"C:\\Velmora"},
      {u"prog", u"", u"a\"b", u"trailing\\", u"spaced dir\\", u"\\\\server\\share"},
      {u"prog", u"/DIR=C:\\Program Files\\Velmora", u"/SILENT"},
  };
  for (const auto& arguments : cases) {
    std::u16string line = win32::command_line(arguments);
    EXPECT_EQ(win32::split_command_line(line), arguments) << win32::narrow(line);
  }
  // Only the argument with a blank gets quotes.
  EXPECT_EQ(win32::command_line({u"a b", u"c"}), u"\"a b\" c");
}

}  // namespace
}  // namespace velmora::testing
