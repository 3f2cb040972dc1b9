/*
 * Tests search, which matches a typed query against phrase shortcuts and returns display rows. The
 * excluded list is validated first, then an empty query ends the search without reading a row.
 * Matches are ranked, filtered by whole-text exclusion and limited to ten.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "phrases/personal_phrases.h"

namespace velmora::personal_phrases {
namespace {

Json row(const std::string& shortcut, const std::string& body) {
  return Json{{"shortcut", shortcut}, {"body", body}};
}

// Keeps the order of the results, so comparing the returned list also checks the ranking.
std::vector<std::string> shortcuts(const Json& candidates) {
  std::vector<std::string> out;
  for (const Json& c : candidates)
    out.push_back(c["shortcut"].get<std::string>());
  return out;
}

TEST(Search, EmptyQueryLooksAtNoRow) {
  // Rows that are not phrases at all: any look at them would fail.
  Json junk = Json::array({Json(1), Json("x")});
  // The ideographic space U+3000 counts as blank too.
  for (const char* query : {"", "   ", "\t\xE3\x80\x80"})
    EXPECT_EQ(search(query, junk, Json::array()), Json::array()) << query;
}

TEST(Search, BadExcludedListFailsEvenForAnEmptyQuery) {
  // One character over the limit of 200.
  Json too_long = Json::array({std::string(201, 'x')});
  try {
    search("", Json::array(), too_long);
    FAIL() << "accepted";
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다.");
  }
}

TEST(Search, ExactFirstThenShorterThenCodePointOrder) {
  Json rows = Json::array(
      {row("abcd", "1"), row("abd", "2"), row("abc", "3"), row("ab", "4"), row("b", "5")});
  // "ab" equals the normalised query and leads; "abc" and "abd" have three characters and sort by
  // code point; "abcd" is longer. "b" doesn't match.
  EXPECT_EQ(shortcuts(search("AB", rows, Json::array())),
            (std::vector<std::string>{"ab", "abc", "abd", "abcd"}));
  // The query is normalised before the exact test; "B" sorts before "a".
  Json mixed = Json::array({row("처방a", "1"), row("처방", "2"), row("처방B", "3")});
  EXPECT_EQ(shortcuts(search(" 처방 ", mixed, Json::array())),
            (std::vector<std::string>{"처방", "처방B", "처방a"}));
}

TEST(Search, RowsCarryExactlyTheirThreeFields) {
  Json found = search("확인", Json::array({row("확인문의", "본문")}), Json::array());
  ASSERT_EQ(found.size(), 1u);
  // Comparing the dumped text also fixes the order of the members.
  EXPECT_EQ(found[0].dump(), R"({"display":"본문","shortcut":"확인문의","personal":true})");
}

TEST(Search, ReturnsAtMostTen) {
  Json rows = Json::array();
  for (int i = 0; i < 12; ++i)
    rows.push_back(row("k" + std::to_string(i), "b" + std::to_string(i)));
  EXPECT_EQ(search("k", rows, Json::array()).size(), 10u);
}

TEST(Search, ExclusionComparesWholeNormalisedTexts) {
  Json rows = Json::array({row("aa", "Whole Body"), row("ab", "other text"), row("ac", "plain")});
  // Letter case and the doubled space are evened out, so this equals the body of "aa".
  EXPECT_EQ(shortcuts(search("a", rows, Json::array({"whole  body"}))),
            (std::vector<std::string>{"ab", "ac"}));
  // "other" is just part of the body "other text", so nothing is excluded.
  EXPECT_EQ(shortcuts(search("a", rows, Json::array({"other"}))),
            (std::vector<std::string>{"aa", "ab", "ac"}));
  // Exclusion looks at the shortcut as well as the body.
  EXPECT_EQ(shortcuts(search("a", rows, Json::array({"AC"}))),
            (std::vector<std::string>{"aa", "ab"}));
}

}  // namespace
}  // namespace velmora::personal_phrases
