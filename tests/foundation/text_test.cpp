/*
 * Checks the text functions against literal expected values, passing UTF-8 strings to some and
 * single code points to others. Lengths and positions count code points, not bytes, and white
 * space, case and number classes reach well beyond ASCII. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include "foundation/text.h"

namespace velmora::text {
namespace {

TEST(Text, LengthsAndCutsCountCodePoints) {
  EXPECT_EQ(length("가나다"), 3u);
  EXPECT_EQ(length("a😀b"), 3u);
  EXPECT_EQ(cut("가나다", 2), "가나");
  EXPECT_EQ(cut("ab", 5), "ab");
  // The arguments are start and count, not start and end: from code point 1, two code points give
  // "😀b".
  EXPECT_EQ(slice("a😀bc", 1, 2), "😀b");
  EXPECT_EQ(slice("abc", 3), "");
}

TEST(Text, PythonWhiteSpaceSet) {
  for (char32_t c : {U'\t',     U'\n',     U'\v',     U'\f',     U'\r',     U' ',      U'\x1c',
                     U'\x1d',   U'\x1e',   U'\x1f',   U'\x85',   U'\xa0',   U'\u1680', U'\u2000',
                     U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'})
    EXPECT_TRUE(is_space(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'a', U'\u200b', U'\u180e', U'\ufeff', U'_', U'\0'})
    EXPECT_FALSE(is_space(c)) << static_cast<unsigned>(c);
}

TEST(Text, StripSplitAndSplitlines) {
  EXPECT_EQ(strip("\u3000 a b\x1c\n"), "a b");
  EXPECT_EQ(split("  a\u3000b \t c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(split(" \u3000 ").empty());
  // The literal is split after \x1e because a hex escape would otherwise take the following "e" as
  // another digit.
  EXPECT_EQ(splitlines("a\r\nb\rc\nd\x1e"
                       "e\u2028f"),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(splitlines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Text, CaseMappingsAreFull) {
  EXPECT_EQ(casefold("Straße"), "strasse");
  EXPECT_EQ(casefold("ΣΑΣ"), "σασ");
  EXPECT_EQ(upper("straße"), "STRASSE");
  EXPECT_EQ(lower("İ"), "i\u0307");
  EXPECT_EQ(title("hello wORLD 2nd"), "Hello World 2Nd");
  EXPECT_EQ(nfkc("ｱﾞ①ﬁ"), "ア゙1fi");
}

TEST(Text, LetterAndDigitClasses) {
  EXPECT_TRUE(is_alpha(U'가'));
  EXPECT_FALSE(is_alpha(U'\u0301'));  // combining marks are not letters
  EXPECT_FALSE(is_word(U'\u0301'));
  EXPECT_TRUE(is_word(U'_'));
  // The classes nest: '²' is a digit but not a decimal, and '½' is numeric only.
  EXPECT_TRUE(is_decimal(U'٣'));
  EXPECT_TRUE(is_digit(U'²'));
  EXPECT_FALSE(is_decimal(U'²'));
  EXPECT_TRUE(is_numeric(U'½'));
  EXPECT_FALSE(is_digit(U'½'));
}

}  // namespace
}  // namespace velmora::text
