/*
 * Checks a JSON reader by the values and refusals it gives, then the writers by their exact
 * output. Refusal tests go through parse_error, which hands back the message of the failed read;
 * an empty message counts as no refusal. Some messages are compared word for word, while syntax
 * faults merely have to fail. The large-object test calls json::parse directly because it sets its
 * own size cap and duplicate rule.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/secure_crypto.h"
#include "tests/support/refusal.h"

namespace velmora {
namespace {

// The default cap is far above the short inputs, so those fail for their content and not for their
// size.
std::string parse_error(std::string_view raw, std::size_t maximum = 65536) {
  return testing::refusal([&] { secure_crypto::read_json(raw, maximum); });
}

TEST(ReadJson, RefusesRepeatedMemberAtAnyDepth) {
  // An equal value does not excuse a repeat: the two nested inputs give the same name the same
  // value 1.
  for (const char* raw : {R"({"a": 1, "a": 2})", R"({"x": {"b": [ {"c": 1, "c": 1} ]}})",
                          R"({"x": [{"y": {"z": 1, "z": 1}}]})"}) {
    EXPECT_EQ(parse_error(raw), "Duplicate JSON field") << raw;
  }
  // The same name in two objects is fine.
  EXPECT_NO_THROW(secure_crypto::read_json(R"({"a": {"n": 1}, "b": {"n": 2}})"));
}

TEST(ReadJson, SizeCapCountsBytesAndAllowsTheLimit) {
  // 7 bytes before the x's, 100 of them and 2 after make 109, so a cap of 109 passes and 108 is
  // refused.
  std::string raw = R"({"k": ")" + std::string(100, 'x') + R"("})";
  EXPECT_NO_THROW(secure_crypto::read_json(raw, raw.size()));
  EXPECT_EQ(parse_error(raw, raw.size() - 1), "파일 크기가 허용 범위를 넘었습니다.");
}

TEST(ReadJson, TopLevelMustBeAnObject) {
  // These are valid JSON texts on their own, so the refusal comes from the top-level type and not
  // from the syntax.
  for (const char* raw : {"[]", "\"text\"", "1", "true", "null"})
    EXPECT_EQ(parse_error(raw), "파일 형식이 올바르지 않습니다.") << raw;
}

TEST(ReadJson, SyntaxAndEncodingFaultsAreValueErrors) {
  for (const char* raw : {"{", "{\"a\": }", "{\"a\": 1,}", "{\"a\": NaN}", "{'a': 1}", "\xff\xfe{"})
    EXPECT_FALSE(parse_error(raw).empty()) << raw;
  // The parser underneath stops at a NUL byte; what follows must not be
  // silently dropped.
  using namespace std::string_literals;
  // The s suffix keeps the bytes from the NUL on; as plain C strings the first two would end there
  // and look like a valid object.
  for (const std::string& raw : {"{\"a\": 1}\0"s, "{\"a\": 1}\0garbage"s, "{\"a\": 1\0}"s})
    EXPECT_FALSE(parse_error(raw).empty());
}

TEST(ReadJson, DeepNestingEndsInAnError) {
  // The brackets balance, so depth is what must be refused, with an error and not a stack
  // overflow. The text has 200,007 bytes, above the default cap, hence its own size as the limit.
  std::string raw = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(parse_error(raw, raw.size()).empty());
}

TEST(ReadJson, DetectsBomAndUtf16) {
  EXPECT_EQ(secure_crypto::read_json("\xEF\xBB\xBF{\"a\": \"\xEA\xB0\x80\"}")["a"], "가");
  std::string utf16le;
  // An ASCII character followed by a zero byte is its UTF-16LE code unit, so this conversion holds
  // for ASCII text only.
  for (char c : std::string("{\"a\": 1}")) {
    utf16le += c;
    utf16le += '\0';
  }
  // Without a byte order mark the encoding has to be recognised from the zero bytes themselves.
  EXPECT_EQ(secure_crypto::read_json(utf16le)["a"], 1);
  EXPECT_EQ(secure_crypto::read_json("\xFF\xFE" + utf16le)["a"], 1);
}

TEST(ReadJson, KeepsMemberOrderAndTypes) {
  Json v = secure_crypto::read_json(R"({"z": 1, "a": 1.0, "m": true})");
  // A map sorted by name would begin with "a" here.
  EXPECT_EQ(v.begin().key(), "z");
  EXPECT_TRUE(json::is_integer(v["z"]));
  EXPECT_FALSE(json::is_integer(v["a"]));
  EXPECT_FALSE(json::is_integer(v["m"]));
}

TEST(ReadJson, LargeObjectsKeepOrderAndStillRefuseRepeats) {
  std::string raw = "{";
  for (int i = 0; i < 50000; ++i)
    raw += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  // A member takes at most 17 bytes, so raw stays near 850,000: too much for a cap of 65536, well
  // within 4 MiB.
  json::ReadOptions options;
  options.maximum = 4u << 20;

  // raw ends in a comma, so each use must append a last member. The nested "m0" belongs to another
  // object and is no repeat.
  Json whole = json::parse(raw + "\"last\": {\"m0\": 0}}", options);
  ASSERT_EQ(whole.size(), 50001u);
  int expected = 0;
  for (const auto& [name, value] : whole.items()) {
    if (name == "last") break;
    EXPECT_EQ(name, "m" + std::to_string(expected));
    EXPECT_EQ(value, expected++);
  }

  // A repeat of the first member at the very end, and one in a nested object.
  const std::string repeated = raw + "\"m0\": 1}";
  EXPECT_EQ(testing::refusal([&] { json::parse(repeated, options); }), "Duplicate JSON field");
  EXPECT_EQ(testing::refusal(
                [&] { json::parse(raw + "\"x\": {\"a\": 1, \"b\": 2, \"a\": 3}}", options); }),
            "Duplicate JSON field");

  // Where repeats are allowed the later value wins in the first one's place.
  options.reject_duplicates = false;
  // The text has 50,001 members but 50,000 names, since "m0" comes first with 0 and last with 1.
  Json later = json::parse(repeated, options);
  EXPECT_EQ(later.size(), 50000u);
  EXPECT_EQ(later.begin().key(), "m0");
  EXPECT_EQ(later["m0"], 1);
}

TEST(ReadJson, RefusesIntegersBeyondSixtyFourBits) {
  // The two integers are the ends of the unsigned and signed 64-bit ranges. The third value is
  // 2^64, allowed because its ".0" makes it a float.
  Json edges = secure_crypto::read_json(
      R"({"max": 18446744073709551615, "min": -9223372036854775808, "float": 18446744073709551616.0})");
  EXPECT_EQ(edges["max"], 18446744073709551615u);
  EXPECT_EQ(edges["min"], std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(edges["float"], 18446744073709551616.0);
  // The first two cases lie one step outside the range. The third has 45 digits, of which the
  // message keeps 40 and adds "...".
  struct Case {
    const char* raw;
    const char* message;
  } cases[] = {
      {R"({"sequence": 18446744073709551616})",
       "JSON integer beyond 64 bits: 18446744073709551616"},
      {R"({"n": [-9223372036854775809]})", "JSON integer beyond 64 bits: -9223372036854775809"},
      {R"({"n": 123456789012345678901234567890123456789012345})",
       "JSON integer beyond 64 bits: 1234567890123456789012345678901234567890..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_error(c.raw), c.message);
}

TEST(JsonWriters, ProduceTheStoredForms) {
  // 1.0 must keep its ".0" so that it reads back as a float, and empty containers stay on one line
  // even when indented.
  Json v = Json::parse(R"({"b": [1, 2.5, 1.0, 1e-05, 1e16], "a": "가\n\"", "c": {}, "d": []})");
  EXPECT_EQ(json::dump_indented(v),
            "{\n  \"b\": [\n    1,\n    2.5,\n    1.0,\n    1e-05,\n    1e+16\n  ],\n"
            "  \"a\": \"가\\n\\\"\",\n  \"c\": {},\n  \"d\": []\n}");
  EXPECT_EQ(json::dump_compact(v),
            "{\"b\": [1, 2.5, 1.0, 1e-05, 1e+16], \"a\": \"가\\n\\\"\", \"c\": {}, \"d\": []}");
  // A character beyond U+FFFF becomes a surrogate pair, and DEL is escaped although it is ASCII.
  EXPECT_EQ(json::dump_ascii(Json{{"k", "가😀\x7f"}}), "{\"k\": \"\\uac00\\ud83d\\ude00\\u007f\"}");
  // The canonical form sorts names at both levels and drops the spaces, so member order in the
  // input does not change the result.
  EXPECT_EQ(json::dump_canonical(Json::parse(R"({"가": 1, "b": {"y": 1, "x": 2}, "a": null})")),
            "{\"a\":null,\"b\":{\"x\":2,\"y\":1},\"가\":1}");
}

}  // namespace
}  // namespace velmora
