/*
 * Checks the rules that settings and input must pass: how an option record is completed or
 * refused, whether an application or field is in scope, whether a query is text worth looking up,
 * and whether a key accepts a candidate. Most tests run a table of cases through one function. For
 * options, record() parses the JSON text and refusal() turns the outcome into a string, so that
 * accepted and refused records can be compared alike. The cases often sit on both sides of a
 * limit, and the tests share no changing state.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"

namespace velmora::input_policy {
namespace {

const char* const kFont = "글자 크기를 확인하세요.";
// Serves both an unknown size name and dimensions of a wrong shape or range. A custom size with
// null or absent dimensions has its own message, kCustom.
const char* const kPopup = "자동완성 창 크기를 확인하세요.";
const char* const kCustom = "마우스로 조절한 창 크기를 확인하세요.";
const char* const kPopupFont = "자동완성 글자 크기를 확인하세요.";
const char* const kScope = "자동완성 사용 범위를 확인하세요.";
const char* const kList = "사용 범위는 한 줄에 하나씩, 160자 이하로 입력하세요.";
const char* const kNotice = "창 닫기 안내 설정을 확인하세요.";

// Records are parsed from text so that numbers arrive as the reader makes them.
Json record(const std::string& text) {
  // The parser keeps 100 and 100.0 apart as integer and floating point. The refusal of 100.0 below
  // depends on that.
  return json::parse(text);
}

// Only a ValueError counts as a refusal. An exception of another type leaves the helper and fails
// the test.
std::string refusal(const Json& value) {
  try {
    normalize_options(value);
  } catch (const ValueError& error) {
    return error.what();
  }
  return "(accepted)";
}

// The result is two characters longer than inner, one blank on each side.
std::string padded(std::size_t inner) {
  return " " + std::string(inner, 'a') + " ";
}

TEST(InputPolicyTables, MatchTheSizeChoices) {
  EXPECT_EQ(FONT_SIZES.front().label, "1단계");
  EXPECT_EQ(FONT_SIZES[8].percent, 120);
  EXPECT_EQ(FONT_SIZES.back().label, "10단계");
  EXPECT_EQ(FONT_SIZES.back().percent, 130);
  EXPECT_EQ(POPUP_SIZES[2].key, "medium");
  EXPECT_EQ(POPUP_SIZES[2].width, 520);
  EXPECT_EQ(POPUP_SIZES.back().rows, 10);
  std::string keys;
  // Joins the keys in iteration order, so a changed order of the defaults fails here as well as a
  // missing key.
  for (const auto& [key, value] : DEFAULTS().items())
    keys += key + " ";
  EXPECT_EQ(keys,
            "accept_key font_scale popup_size popup_font_scale popup_dimensions app_scope "
            "app_list field_scope field_list close_notice_seen ");
}

// The given record names its keys in another order than the defaults and has one that is unknown.
// The result follows the order of the defaults, lacks phrases, and leaves the caller's record as
// it was.
TEST(NormalizeOptions, CompletesInDefaultsOrderAndDropsOtherKeys) {
  Json given = record(R"({"phrases": [], "close_notice_seen": true, "accept_key": "enter"})");
  Json copy = given;
  Json out = normalize_options(given);
  EXPECT_EQ(given, copy);
  Json expected = DEFAULTS();
  expected["accept_key"] = "enter";
  expected["close_notice_seen"] = true;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.dump(), expected.dump());  // same member order
  EXPECT_FALSE(out.contains("phrases"));
}

// Without its own value the popup's scale takes the given font_scale, here 120, and not the
// default of 100. A value of its own, 85, stands.
TEST(NormalizeOptions, InheritsPopupFontScaleOnlyWhenAbsent) {
  EXPECT_EQ(normalize_options(record(R"({"font_scale": 120})"))["popup_font_scale"], 120);
  Json neither = normalize_options(Json::object());
  EXPECT_EQ(neither["font_scale"], 100);
  EXPECT_EQ(neither["popup_font_scale"], 100);
  Json both = normalize_options(record(R"({"font_scale": 120, "popup_font_scale": 85})"));
  EXPECT_EQ(both["popup_font_scale"], 85);
  // A present popup_font_scale is tested as given, never replaced.
  EXPECT_EQ(refusal(record(R"({"font_scale": 120, "popup_font_scale": null})")), kPopupFont);
}

// Dimensions are accepted from 280 by 120 up to 1600 by 1600; the refusals further down use 279,
// 119 and 1601.
TEST(NormalizeOptions, AcceptsTheBoundaries) {
  const char* accepted[] = {
      R"({"font_scale": 130})",
      R"({"font_scale": 80, "popup_font_scale": 130})",
      R"({"popup_size": "custom", "popup_dimensions": [280, 120]})",
      R"({"popup_size": "custom", "popup_dimensions": [1600, 1600]})",
      R"({"popup_size": "xs"})",
      R"({"accept_key": "click"})",
      R"({"app_scope": "exclude", "field_scope": "allow"})",
  };
  for (const char* text : accepted)
    EXPECT_EQ(refusal(record(text)), "(accepted)") << text;
  Json custom =
      normalize_options(record(R"({"popup_size": "custom", "popup_dimensions": [300, 200]})"));
  EXPECT_EQ(custom["popup_dimensions"], Json::array({300, 200}));
  // Dimensions matter only for a custom size. Beside another size valid ones are accepted, but
  // come back as null.
  Json large =
      normalize_options(record(R"({"popup_size": "large", "popup_dimensions": [500, 300]})"));
  EXPECT_TRUE(large["popup_dimensions"].is_null());
}

// The checks run in a fixed order and the first fault gives the message: a bad accept_key is named
// before a bad font_scale, and a bad app_scope before a bad close_notice_seen, wherever they stand
// in the record. Dimensions are checked even beside the size large, where they would be dropped
// afterwards. Numbers must be integers, so true and 300.0 are refused.
TEST(NormalizeOptions, RefusesWithTheEarliestFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"accept_key": "space"})", "후보 확정 방식을 확인하세요."},
      {R"({"accept_key": null})", "후보 확정 방식을 확인하세요."},
      {R"({"font_scale": true})", kFont},
      {R"({"font_scale": 125})", kFont},
      {R"({"font_scale": "100"})", kFont},
      {R"({"font_scale": 100.0})", kFont},
      {R"({"font_scale": 112})", kFont},
      {R"({"font_scale": -100})", kFont},
      {R"({"popup_size": "huge"})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": null})", kCustom},
      {R"({"popup_size": "custom"})", kCustom},
      {R"({"popup_size": "custom", "popup_dimensions": [279, 300]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": [300, 119]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": [1601, 300]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": [300, 200, 1]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": [300.0, 200]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": [true, 200]})", kPopup},
      {R"({"popup_size": "custom", "popup_dimensions": {"w": 300}})", kPopup},
      {R"({"popup_size": "large", "popup_dimensions": [100, 100]})", kPopup},
      {R"({"popup_font_scale": 125})", kPopupFont},
      {R"({"app_scope": "ALL"})", kScope},
      {R"({"app_scope": "some"})", kScope},
      {R"({"field_scope": null})", kScope},
      {R"({"app_list": "notepad.exe"})", kList},
      {R"({"app_list": ["   "]})", kList},
      {R"({"app_list": ["a\tb"]})", kList},
      {R"({"field_list": [5]})", kList},
      {R"({"close_notice_seen": 0})", kNotice},
      {R"({"close_notice_seen": 1})", kNotice},
      // Several faults: the earliest check speaks.
      {R"({"font_scale": 1, "accept_key": "x", "close_notice_seen": 0})",
       "후보 확정 방식을 확인하세요."},
      {R"({"close_notice_seen": 0, "app_scope": "x"})", kScope},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal(record(c.text)), c.message) << c.text;
}

TEST(NormalizeOptions, NormalizesScopeListsEvenUnderAll) {
  // The literals are split after the hex escapes because the next letter, d or e, is itself a hex
  // digit and would be read as part of the escape.
  Json given = {{"app_list",
                 {" NOTEPAD.EXE ", "notepad.exe", "Word.exe",
                  "\xC3\x89"
                  "diteur"}},
                {"field_list",
                 {"Stra\xC3\x9F"
                  "e"}}};
  // Entries are trimmed, case-folded and then reduced to the first of equal ones: the two
  // spellings of notepad.exe become one, and ß becomes ss. This happens although the scope is all
  // and the lists are not in use.
  Json out = normalize_options(given);
  EXPECT_EQ(out["app_list"], Json::array({"notepad.exe", "word.exe",
                                          "\xC3\xA9"
                                          "diteur"}));
  EXPECT_EQ(out["field_list"], Json::array({"strasse"}));
  EXPECT_EQ(out["app_scope"], "all");
}

// 158 letters and two blanks make 160 and pass. 159 and two make 161 and are refused, although
// trimming would leave only 159.
TEST(NormalizeOptions, CountsEntryLengthBeforeTrimmingAndCapsTheList) {
  EXPECT_EQ(refusal(Json{{"app_list", {padded(158)}}}), "(accepted)");
  EXPECT_EQ(refusal(Json{{"app_list", {padded(159)}}}), kList);
  // Each syllable takes three bytes in UTF-8, so the accepted entry is 480 bytes long.
  std::string korean;
  for (int i = 0; i < 160; ++i)
    korean += "가";  // lengths count code points, not bytes
  EXPECT_EQ(refusal(Json{{"app_list", {korean}}}), "(accepted)");
  EXPECT_EQ(refusal(Json{{"app_list", {korean + "가"}}}), kList);
  // A list may hold 100 entries; the 101st makes the whole list refused instead of being cut off.
  Json hundred = Json::array();
  for (int i = 0; i < 100; ++i)
    hundred.push_back("app" + std::to_string(i));
  EXPECT_EQ(refusal(Json{{"field_list", hundred}}), "(accepted)");
  hundred.push_back("one-more");
  EXPECT_EQ(refusal(Json{{"field_list", hundred}}), kList);
}

// An empty identity passes only under all: it is refused under exclude too, although it is not in
// the list. Case is ignored, but a trailing blank is not trimmed from the identity, so
// "notepad.exe " matches no entry.
TEST(Permits, FollowsTheScope) {
  Json entries = Json::array({"notepad.exe"});
  struct Case {
    const char* identity;
    const char* scope;
    bool expected;
  };
  const Case cases[] = {
      {"", "all", true},
      {"", "allow", false},
      {"", "exclude", false},
      {"anything", "all", true},
      {"NotePad.EXE", "allow", true},
      {"NotePad.EXE", "exclude", false},
      {"notepad.exe ", "allow", false},
      {"notepad.exe ", "exclude", true},
      {"word.exe", "allow", false},
      {"word.exe", "exclude", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(permits(c.identity, c.scope, entries), c.expected) << c.identity << " " << c.scope;
  // An empty entry does not let an empty identity through.
  EXPECT_FALSE(permits("", "allow", Json::array({""})));
}

TEST(TextualQuery, SkipsNumbersAndDoses) {
  // Numbers, signs and separators, with at most one known unit at the end. Case and full-width
  // digits make no difference, and a blank before the unit is allowed.
  const char* not_textual[] = {
      "",
      "   ",
      "500",
      "500mg",
      "500 MG",
      "1/2정",
      "2일",
      "(500)",
      "+",
      "\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90",  // ５００
      "3.5 ml",
      "10-20",
      "5%",
      "1,000 IU",
      "250mcg",
      "2캡슐",
      "3포",
      "1회",
      "0.5 Kg",
      "12:30",
      "\xD9\xA5\xD9\xA0",  // Arabic-Indic digits are decimal digits too
      "500\xC4\xB1u",
      "500\xC4\xB0U",  // dotless i and dotted capital I match the unit's i
  };
  for (const char* query : not_textual)
    EXPECT_FALSE(textual_query(query)) << query;
  // These are close to doses but remain text: a unit without a number, a second number after the
  // unit, a letter before the digits, or an ending such as mgs that only begins with a unit.
  const char* textual[] = {
      "10mg/5ml",           "mg",     "500mg 2정",  "A1",   "타이레놀",
      "아세트아미노펜 500", "500mgs", "5 밀리그램", "l500",
  };
  for (const char* query : textual)
    EXPECT_TRUE(textual_query(query)) << query;
}

TEST(Accepts, FollowsTheAcceptMode) {
  struct Case {
    const char* mode;
    int vk;
    bool selected;
    bool expected;
  };
  // 13 is Enter, 9 Tab and 32 Space. selected-enter needs a choice made beforehand, while enter
  // and tab-enter accept without one. click refuses both keys even with a choice, and so does an
  // unknown mode with Enter.
  const Case cases[] = {
      {"selected-enter", 13, false, false},
      {"selected-enter", 13, true, true},
      {"selected-enter", 9, true, false},
      {"tab-enter", 9, false, true},
      {"tab-enter", 13, false, true},
      {"tab-enter", 32, true, false},
      {"enter", 9, true, false},
      {"enter", 13, false, true},
      {"click", 13, true, false},
      {"click", 9, true, false},
      {"other", 13, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accepts(c.mode, c.vk, c.selected), c.expected) << c.mode << " " << c.vk;
}

}  // namespace
}  // namespace velmora::input_policy
