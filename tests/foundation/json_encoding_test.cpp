// JSON text in UTF-16 and UTF-32 (recognised by mark or zero bytes) and the
// core's own UTF-8 decoding, which must agree with ICU's counting.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "foundation/utf8.h"

namespace velmora {
namespace {

using namespace std::string_literals;

// The s suffix keeps the zero bytes inside the literals. In little-endian order U+C57D is 7D C5,
// and 7D prints as a closing brace, hence the odd }\xC5. U+1F600 is the pair D83D DE00, whose 3D
// prints as an equals sign. The UTF-32 mark FF FE 00 00 begins with the UTF-16 one, so the longer
// mark has to be recognised first.
TEST(JsonEncoding, UnicodeFormsDecodeToTheSameRecord) {
  // {"a":"약"} with U+C57D, and a pair for U+1F600 in the UTF-16 cases.
  const struct {
    const char* name;
    std::string raw;
    std::string text;
  } cases[] = {
      {"utf-16le", "{\0\"\0a\0\"\0:\0\"\0}\xC5\"\0}\0"s, "{\"a\":\"\xEC\x95\xBD\"}"},
      {"utf-16be", "\0{\0\"\0a\0\"\0:\0\"\xC5}\0\"\0}"s, "{\"a\":\"\xEC\x95\xBD\"}"},
      {"utf-16 mark le", "\xFF\xFE\"\0=\xD8\0\xDE\"\0"s, "\"\xF0\x9F\x98\x80\""},
      {"utf-16 mark be", "\xFE\xFF\0\"\xD8=\xDE\0\0\""s, "\"\xF0\x9F\x98\x80\""},
      {"utf-32le", "\"\0\0\0}\xC5\0\0\"\0\0\0"s, "\"\xEC\x95\xBD\""},
      {"utf-32be", "\0\0\0\"\0\0\xC5}\0\0\0\""s, "\"\xEC\x95\xBD\""},
      {"utf-32 mark", "\xFF\xFE\0\0\"\0\0\0\"\0\0\0"s, "\"\""},
      {"utf-8 mark", "\xEF\xBB\xBF\"x\""s, "\"x\""},
  };
  for (const auto& c : cases) {
    // The exact text is compared as well as the parsed value, which shows that a mark is dropped
    // and not passed on.
    EXPECT_EQ(json::decode_text(c.raw), c.text) << c.name;
    EXPECT_EQ(json::parse(c.raw), json::parse(c.text)) << c.name;
  }
}

// The message names the byte order when it was worked out from the zero bytes, but plain UTF-16
// when a mark announced it. The value above the range is 00 11 00 00, that is 0x110000, one past
// the last code point.
TEST(JsonEncoding, IllFormedUnitsAreRefusedInTheCodecsWords) {
  const struct {
    std::string raw;
    const char* message;
  } cases[] = {
      {"\"\0\0\xD8\"\0"s, "'UTF-16LE' codec can't decode the text"},      // lone high surrogate
      {"\0\"\xDC\0\0\""s, "'UTF-16BE' codec can't decode the text"},      // lone low surrogate
      {"\xFF\xFE\"\0x"s, "'UTF-16' codec can't decode the text"},         // odd length
      {"\"\0\0\0\0\xD8\0\0"s, "'UTF-32LE' codec can't decode the text"},  // surrogate value
      {"\0\0\0\"\0\x11\0\0"s, "'UTF-32BE' codec can't decode the text"},  // above U+10FFFF
      {"\"\xC0\x80\""s, "'utf-8' codec can't decode the text"},           // overlong
  };
  for (const auto& c : cases) {
    try {
      json::decode_text(c.raw);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const ValueError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(JsonEncoding, WritersRefuseTextThatIsNoUtf8) {
  // A name or value that is no UTF-8 would make the whole file unreadable.
  const Json records[] = {
      Json("caf\xE9.xls"),     Json{{"filename", "caf\xE9.xls"}},
      Json{{"ok\xC0\x80", 1}}, Json::array({"fine", Json::array({"\xED\xA0\x80"})}),
      Json("cut \xEC\x95"),
  };
  // The bad bytes sit in a bare string, a value, a key and a nested array, so each writer has to
  // check names and inner levels too.
  for (const Json& record : records) {
    for (auto* writer :
         {&json::dump_indented, &json::dump_compact, &json::dump_ascii, &json::dump_canonical}) {
      try {
        writer(record);
        // The replace handler is needed because a default dump would itself throw on this record.
        ADD_FAILURE() << "written: " << record.dump(-1, ' ', true, Json::error_handler_t::replace);
      } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "'utf-8' codec can't encode the text");
      }
    }
  }
  EXPECT_EQ(json::dump_compact(Json{{"filename", "caf\xC3\xA9.xls"}}),
            "{\"filename\": \"caf\xC3\xA9.xls\"}");
  EXPECT_EQ(json::dump_ascii(Json("\xF0\x9F\x98\x80")), "\"\\ud83d\\ude00\"");
}

// By the maximal subpart rule E1 80 is one cut-off character and gives one replacement, so E1 80 z
// counts as 2. In ED A0 80 the second byte can't follow the first, so each byte is replaced and
// the count is 3.
TEST(Utf8Decoding, OneReplacementPerMaximalSubpartAsIcuCounts) {
  const std::string samples[] = {
      "a\x80z"s,
      "\xE1\x80z"s,
      "\xE0\x80\x80"s,
      "\xED\xA0\x80"s,
      "\xF4\x90\x80\x80"s,
      "\xF0\x9F\x98"s,
      "\xC2"s,
      "\xFF\xFE"s,
      "\xEC\x95\xBD\x80"s,
      "\xF0\x9F\x98\x80!"s,
      "\xC1\xBF"s,
      "\xE0\xA0"s,
      "\xF5\x80"s,
      "ok"s,
  };
  for (const std::string& s : samples) {
    const std::u32string points = text::to_u32(s);
    EXPECT_EQ(points.size(), text::length(s)) << s;
    // This works as a validity test only while no sample contains a genuine U+FFFD.
    EXPECT_EQ(text::valid_utf8(s), points.find(U'\uFFFD') == std::u32string::npos) << s;
  }
  EXPECT_EQ(text::to_u32("\xE1\x80z"), U"\uFFFDz");
  EXPECT_EQ(text::from_u32(text::to_u32("\xF0\x9F\x98\x80\xEC\x95\xBD")),
            "\xF0\x9F\x98\x80\xEC\x95\xBD");
}

}  // namespace
}  // namespace velmora
