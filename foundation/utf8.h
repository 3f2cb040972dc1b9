#pragma once
// UTF-8 and the other Unicode encoding forms, without ICU, so the foundation
// core needs no ICU. Decoding follows the Unicode standard's well-formedness
// table; an ill-formed sequence is replaced by one U+FFFD per maximal subpart.
#include <string>
#include <string_view>

namespace velmora::text {

// Decodes UTF-8 to code points and back.
std::u32string to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);
std::string from_code_point(char32_t c);
// True when s is well-formed UTF-8 (no surrogates, no overlongs).
bool valid_utf8(std::string_view s);
// s itself when well-formed, else with each maximal ill-formed subpart
// replaced by U+FFFD: for names and messages made of outside bytes (a Linux
// file name) that go into a JSON file.
std::string well_formed(std::string_view s);

enum class ByteOrder { little, big };
// Strict UTF-16 and UTF-32 to UTF-8 into out; false for a length that is no
// whole number of units, an unpaired surrogate or a value outside Unicode.
bool utf16_to_utf8(std::string_view raw, ByteOrder order, std::string& out);
bool utf32_to_utf8(std::string_view raw, ByteOrder order, std::string& out);

}  // namespace velmora::text
