/*
 * Pins down what a valid personal phrase is: how a body is normalised, which bracketed texts count
 * as blanks, and how validate checks and cleans a list of rows. Length limits count code points,
 * while the positions reported by SLOT are byte offsets, so the Korean samples would expose a
 * mix-up. Accepted input is compared by its cleaned result and refused input by its message, which
 * also fixes the order of the checks.
 */
#include <gtest/gtest.h>
#include "tests/support/refusal.h"

#include <functional>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "phrases/personal_phrases.h"

namespace velmora::personal_phrases {
namespace {

const std::string kTooMany = "개인 문구는 최대 500개까지 등록할 수 있습니다.";
const std::string kBadRow = "개인 문구 형식을 확인하세요.";
const std::string kBadBody =
    "문구는 1000자 이하, 최대 40줄로 입력하세요. 탭 등 특수 제어문자는 사용할 수 없습니다.";
const std::string kBadShortcut = "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.";
const std::string kTooManyBlanks = "문구의 빈칸은 최대 12개입니다.";

// The message of the ValueError that fn throws, or "" when it succeeds.
using velmora::testing::refusal;

// Appends whole UTF-8 sequences, so repeating one character n times gives n code points whatever
// its byte length.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

Json row(const std::string& shortcut, const std::string& body) {
  return Json{{"shortcut", shortcut}, {"body", body}};
}

TEST(NormalizeBody, JoinsCrLfAndTrimsOnlyTheEnds) {
  // The two spaces before "second" survive, because trimming touches the text as a whole and not
  // each line.
  EXPECT_EQ(normalize_body("  first\r\n  second  "), "first\n  second");
  // A tab inside a body is refused, but at the ends it is trimmed away first.
  EXPECT_EQ(normalize_body("\tbody\t"), "body");
  EXPECT_EQ(normalize_body("\xE3\x80\x80본문\xC2\xA0"), "본문");  // U+3000, U+00A0
}

TEST(NormalizeBody, LimitsCountCodePointsAndLineFeeds) {
  struct Case {
    std::string text;
    bool passes;
  };
  // Line breaks are counted after CRLF is joined, so 39 CRLF pairs still make 40 lines, while a
  // lone CR is refused. Control characters fail up to U+001F, but U+007F passes. The sample with a
  // null byte needs its explicit length 3, or the string would end after "a". Blank text fails
  // because nothing is left after trimming.
  const Case cases[] = {
      {std::string(1000, 'a'), true},
      {std::string(1001, 'a'), false},
      {repeat("가", 1000), true},  // 3,000 bytes, 1,000 code points
      {repeat("가", 1001), false},
      {"a" + repeat("\na", 39), true},  // 39 line feeds: 40 lines
      {"a" + repeat("\na", 40), false},
      {"a" + repeat("\r\na", 39), true},
      {"a\tb", false},
      {"a\rb", false},
      {std::string("a\0b", 3), false},
      {"a\x1f"
       "b",
       false},
      {"a\x7f"
       "b",
       true},
      {"", false},
      {" \r\n\t ", false},
  };
  for (const Case& c : cases) {
    if (c.passes) {
      EXPECT_NO_THROW(normalize_body(c.text)) << c.text.size();
    } else {
      EXPECT_EQ(refusal([&] { normalize_body(c.text); }), kBadBody) << c.text.size();
    }
  }
}

TEST(Fields, DistinctLabelsInOrderOfFirstOccurrence) {
  using List = std::vector<std::string>;
  EXPECT_EQ(fields("[a] [b] [a]"), (List{"a", "b"}));
  EXPECT_EQ(fields("[]"), List{});
  // A label has 1 to 40 characters; a longer one makes the brackets plain text and is not an
  // error.
  EXPECT_EQ(fields("[" + std::string(41, 'x') + "]"), List{});
  EXPECT_EQ(fields("[" + repeat("가", 40) + "]"), List{repeat("가", 40)});
  EXPECT_EQ(fields("[[label]]"), List{"label"});
  EXPECT_EQ(fields("[a\nb] [c\rd]"), List{});
  // Labels are compared exactly, so a leading space or another letter case makes a separate blank.
  EXPECT_EQ(fields("[ a] [a] [A]"), (List{" a", "a", "A"}));
  EXPECT_EQ(fields("[a][b]"), (List{"a", "b"}));
  // A label can't contain brackets, so the outer "[" is skipped and the inner pair matches.
  EXPECT_EQ(fields("[x [y] z]"), List{"y"});
  EXPECT_EQ(fields("no blanks"), List{});
}

TEST(Slot, SearchAndSubstituteReportByteOffsets) {
  auto found = SLOT.search("약 [약품명] 끝");
  ASSERT_TRUE(found);
  // "약" takes 3 bytes in UTF-8 and the space 1, so the bracket is at byte 4, although it is the
  // third character.
  EXPECT_EQ(found->start, 4u);
  EXPECT_EQ(found->label, "약품명");
  // `end` lies just past the closing bracket, so end - start is the byte length of the blank with
  // its brackets.
  EXPECT_EQ(std::string("약 [약품명] 끝").substr(found->start, found->end - found->start),
            "[약품명]");
  EXPECT_FALSE(SLOT.search("[] [" + std::string(41, 'x') + "]"));
  EXPECT_EQ(SLOT.substitute("[a]-[b]-[a]", [](const std::string& l) { return "<" + l + ">"; }),
            "<a>-<b>-<a>");
}

TEST(Examples, AreTwoValidPhrasesWithTheirBlanks) {
  ASSERT_EQ(EXAMPLES.size(), 2u);
  // Getting the same value back means that the examples are already in cleaned form.
  EXPECT_EQ(validate(EXAMPLES), EXAMPLES);
  EXPECT_EQ(EXAMPLES[0]["shortcut"], "확인문의");
  EXPECT_EQ(fields(EXAMPLES[0]["body"].get<std::string>()),
            (std::vector<std::string>{"확인할 항목", "문의 내용"}));
  EXPECT_EQ(EXAMPLES[1]["shortcut"], "입고문의");
  EXPECT_EQ(fields(EXAMPLES[1]["body"].get<std::string>()), std::vector<std::string>{"약품명"});
}

TEST(Validate, CleansRowsAndKeepsOrder) {
  // The first row needs cleaning in several ways at once: spaces around the shortcut, CRLF in the
  // body and a member that must not survive.
  Json input = Json::array(
      {Json{{"shortcut", "  인사 "}, {"body", " 안녕하세요\r\n반갑습니다 "}, {"extra", 1}},
       row("a_1-가", "[x] [y]")});
  Json before = input;
  Json cleaned = validate(input);
  EXPECT_EQ(cleaned,
            Json::array({row("인사", "안녕하세요\n반갑습니다"), row("a_1-가", "[x] [y]")}));
  EXPECT_EQ(cleaned[0].size(), 2u);
  // The cleaned rows are a new value; the caller's list keeps its spaces and its extra member.
  EXPECT_EQ(input, before);
}

TEST(Validate, ListSizeAndShape) {
  Json rows = Json::array();
  for (int i = 0; i < 500; ++i)
    rows.push_back(row("s" + std::to_string(i), "body"));
  EXPECT_EQ(validate(rows).size(), 500u);
  rows.push_back(row("s500", "body"));
  EXPECT_EQ(refusal([&] { validate(rows); }), kTooMany);
  // A value that is not a list gets the same message as a list that is too long.
  for (const Json& bad : {Json::object(), Json("text"), Json(nullptr), Json(3)})
    EXPECT_EQ(refusal([&] { validate(bad); }), kTooMany) << bad.dump();
  EXPECT_EQ(validate(Json::array()), Json::array());
}

TEST(Validate, RowRefusals) {
  struct Case {
    Json row;
    std::string message;
  };
  // Types are checked before content, and the body before the shortcut. "e" with U+0301 fails
  // because a combining mark is neither a letter nor a digit. The last row has 13 different
  // blanks, one over the limit.
  const Case cases[] = {
      {Json("text"), kBadRow},
      {Json{{"shortcut", "a"}}, kBadRow},
      {Json{{"body", "b"}}, kBadRow},
      {Json{{"shortcut", "a"}, {"body", 12}}, kBadRow},
      {Json{{"shortcut", 1}, {"body", "b"}}, kBadRow},
      {Json{{"shortcut", nullptr}, {"body", "b"}}, kBadRow},
      {row("a b", "body"), kBadShortcut},
      {row(std::string(41, 'a'), "body"), kBadShortcut},
      {row("   ", "body"), kBadShortcut},
      {row("a.b", "body"), kBadShortcut},
      {row("e\xCC\x81", "body"), kBadShortcut},        // combining acute accent
      {row("a b", std::string(1001, 'x')), kBadBody},  // the body is judged first
      {row("a", "   "), kBadBody},
      {row("a", "[1][2][3][4][5][6][7][8][9][10][11][12][13]"), kTooManyBlanks},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { validate(Json::array({c.row})); }), c.message) << c.row.dump();
}

TEST(Validate, ShortcutsAndBlanksThatPass) {
  EXPECT_NO_THROW(validate(Json::array({row(std::string(40, 'a'), "b")})));
  EXPECT_NO_THROW(validate(Json::array({row("처방-2_확인", "b")})));
  EXPECT_NO_THROW(validate(Json::array({row("ⅻ٣", "b")})));  // numeric characters
  EXPECT_NO_THROW(validate(Json::array({row("a", "[1][2][3][4][5][6][7][8][9][10][11][12]")})));
  // The limit counts distinct labels, so one label used 20 times is a single blank.
  EXPECT_NO_THROW(validate(Json::array({row("a", repeat("[약품명]", 20))})));
}

TEST(Validate, DuplicateShortcutsCompareNormalised) {
  // Trimming, letter case and full-width forms are evened out before comparing, so these four
  // collide with "abc".
  for (const char* second : {"Abc", "ABC", " abc ", "ＡＢＣ"})
    EXPECT_EQ(refusal([&] {
                validate(Json::array({row("abc", "one"), row(second, "two")}));
              }),
              kBadShortcut)
        << second;
}

}  // namespace
}  // namespace velmora::personal_phrases
