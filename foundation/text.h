#pragma once
// Unicode text on UTF-8 strings, all through ICU. Lengths, cuts and limits
// count code points; code-point order equals UTF-8 byte order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/utf8.h"

namespace velmora::text {

// Number of code points. Invalid UTF-8 counts one per bad byte.
std::size_t length(std::string_view s);
// The first n code points (Python s[:n]).
std::string cut(std::string_view s, std::size_t n);
// Code points [start, start+count) (Python s[start:start+count]).
std::string slice(std::string_view s, std::size_t start, std::size_t count = std::string::npos);

// Python's str.isspace set: bidi classes WS, B, S or category Zs
// (U+001C..U+001F and U+3000 included).
bool is_space(char32_t c);
// Python str.isalpha / isdecimal / isdigit / isnumeric / isalnum per code point.
bool is_alpha(char32_t c);
bool is_decimal(char32_t c);
bool is_digit(char32_t c);
bool is_numeric(char32_t c);
bool is_alnum(char32_t c);
// Python re's \w for text: alnum or "_" (no combining marks).
bool is_word(char32_t c);
// The Unicode Cased property (Python's title() uses it).
bool is_cased(char32_t c);
// Whole-string forms of the above (Python semantics: false for empty text).
bool all_space(std::string_view s);
bool all_alpha(std::string_view s);
bool all_digit(std::string_view s);
bool all_decimal(std::string_view s);

// Python str.strip() / lstrip() / rstrip() with no argument.
std::string strip(std::string_view s);
std::string lstrip(std::string_view s);
std::string rstrip(std::string_view s);
// Python str.split() with no argument: runs of white space, no empty items.
std::vector<std::string> split(std::string_view s);
// Python str.splitlines() (keepends false): \n \r \r\n \v \f \x1c \x1d \x1e \x85 U+2028 U+2029.
std::vector<std::string> splitlines(std::string_view s);

// Unicode NFKC.
std::string nfkc(std::string_view s);
// Unicode NFC.
std::string nfc(std::string_view s);
// Full case folding (Python str.casefold): "Straße" -> "strasse".
std::string casefold(std::string_view s);
// Full, locale-independent case mappings (Python str.upper / lower / title).
std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string title(std::string_view s);

}  // namespace velmora::text
