/*
 * Pins what validate_settings makes of a record: the filled-in members and their order, the values
 * it cleans or migrates, and the sentence with which it refuses. Most cases start from the
 * fixture's minimal record, change or remove a few members through with and without, and check a
 * single member or the refusal text. The specialty is checked against the profile list in the
 * fixture's temporary program folder, which the last test damages.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/errors.h"
#include "settings/desktop_settings.h"
#include "tests/settings/settings_fixture.h"

namespace velmora::desktop_app {
namespace {

using testing::SettingsTest;

// The expected sentences are spelled out here and not taken from the settings code, so a change of
// wording there fails these tests.
const char* const kFormat = "저장된 설정 형식이 잘못되었습니다.";
const char* const kHotkeyText = "단축키 형식을 확인하세요.";
const char* const kBadCombination =
    "Ctrl·Alt·Win 중 하나와 함께 사용할 키를 눌러 주세요. F1~F24는 단독으로도 지정할 수 "
    "있습니다.";
const char* const kSameKeys = "의사용과 약사용 단축키는 서로 다르게 지정하세요.";
const char* const kVersion = "단축키 설정 버전을 확인하세요.";
const char* const kMode = "사용 모드 설정을 확인하세요.";
const char* const kEnabled = "실행 상태 설정을 확인하세요.";

// The minimal record with some members replaced or added (null in `changes`
// is a member present with the value null).
Json with(const Json& changes) {
  Json record = SettingsTest::minimal();
  for (const auto& [key, value] : changes.items())
    record[key] = value;
  return record;
}

// Absent and null are different inputs: a missing pharmacy_hotkey gets a default, while one
// present as null is refused.
Json without(const char* key) {
  Json record = SettingsTest::minimal();
  record.erase(key);
  return record;
}

// Each key is followed by a blank, the last one included, which is why kOrder ends in one.
std::string keys_of(const Json& record) {
  std::string keys;
  for (const auto& [key, value] : record.items())
    keys += key + " ";
  return keys;
}

const char* const kOrder =
    "specialty language domain hotkey pharmacy_hotkey hotkey_defaults excluded phrases enabled "
    "role pharmacy_mode pharmacy_language autocomplete_source accept_key font_scale popup_size "
    "popup_font_scale popup_dimensions app_scope app_list field_scope field_list "
    "close_notice_seen ";

TEST_F(SettingsTest, DefaultsListTheMembersInOrderWithTheEditionsRole) {
  EXPECT_EQ(keys_of(DEFAULTS()), kOrder);
  EXPECT_EQ(DEFAULTS()["role"], "pharmacist");
  EXPECT_EQ(DEFAULTS()["hotkey_defaults"], 2);
  EXPECT_EQ(DEFAULTS()["pharmacy_mode"], "all");
  EXPECT_TRUE(DEFAULTS()["popup_dimensions"].is_null());
  // The defaults must pass validation unchanged, or saving and reloading an untouched record would
  // alter it.
  EXPECT_EQ(validate_settings(DEFAULTS()), DEFAULTS());
  EXPECT_EQ(PHARMACY_MODES.size(), 9u);
  EXPECT_EQ(LANGUAGES[2].code, "both");
  EXPECT_EQ(DOMAINS[1].code, "medication");
}

TEST_F(SettingsTest, MinimalRecordExpandsToTheFullRecordInOrder) {
  Json given = minimal();
  const Json copy = given;
  Json out = validate_settings(given);
  EXPECT_EQ(given, copy);
  EXPECT_EQ(keys_of(out), kOrder);
  Json expected = DEFAULTS();
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out["pharmacy_hotkey"], "Alt+Space");
  EXPECT_EQ(out["enabled"], false);
  EXPECT_EQ(out["role"], "pharmacist");
  EXPECT_EQ(out["pharmacy_language"], "ko");
  EXPECT_EQ(out["autocomplete_source"], "both");
}

TEST_F(SettingsTest, OrderAndUnknownMembersOfTheInputDoNotSurvive) {
  Json shuffled = {{"theme", "dark"}, {"hotkey", "Ctrl+Space"}, {"domain", "clinical"},
                   {"enabled", true}, {"language", "en"},       {"specialty", "pediatrics"}};
  Json out = validate_settings(shuffled);
  EXPECT_EQ(keys_of(out), kOrder);
  EXPECT_FALSE(out.contains("theme"));
  EXPECT_EQ(out["enabled"], true);
  EXPECT_EQ(out["specialty"], "pediatrics");
  EXPECT_EQ(out["language"], "en");
}

TEST_F(SettingsTest, StoredValuesAreCleanedAsTheRecordRules) {
  struct Case {
    Json changes;
    const char* member;
    Json expected;
  };
  // These values are accepted but not all kept. Some fall back to a fixed value, as role physician
  // does to pharmacist. Others depend on a second member: the dimensions 400 by 300 survive with
  // popup_size custom and become null with large, and a missing popup_font_scale takes over
  // font_scale, here 110. With hotkey Alt+Space the absent pharmacy key cannot take its usual
  // Alt+Space and becomes Ctrl+Alt+P. Phrase bodies are trimmed and their line ends become a plain
  // line feed.
  const Case cases[] = {
      {{{"domain", "medication"}}, "domain", "clinical"},
      {{{"pharmacy_mode", "quasi"}}, "pharmacy_mode", "all"},
      {{{"role", "physician"}}, "role", "pharmacist"},
      {{{"hotkey", "ctrl + alt + k"}}, "hotkey", "ctrl + alt + k"},  // never rewritten
      {{{"hotkey", "Alt+Space"}}, "pharmacy_hotkey", "Ctrl+Alt+P"},
      {{{"excluded", {"아세트아미노펜"}}}, "excluded", Json::array()},
      {{{"app_scope", "allow"}, {"app_list", {"notepad.exe"}}}, "app_scope", "all"},
      {{{"app_scope", "allow"}, {"app_list", {"notepad.exe"}}}, "app_list", Json::array()},
      {{{"field_scope", "exclude"}, {"field_list", {"x"}}}, "field_list", Json::array()},
      {{{"popup_size", "large"}, {"popup_dimensions", {400, 300}}}, "popup_dimensions", nullptr},
      {{{"popup_size", "custom"}, {"popup_dimensions", {400, 300}}},
       "popup_dimensions",
       {400, 300}},
      {{{"font_scale", 110}}, "popup_font_scale", 110},
      {{{"pharmacy_language", "both"}}, "pharmacy_language", "both"},
      {{{"autocomplete_source", "excel"}}, "autocomplete_source", "excel"},
      {{{"hotkey_defaults", 1}}, "hotkey_defaults", 2},
      {{{"phrases", {{{"shortcut", "인사"}, {"body", "  안녕하세요\r\n반갑습니다  "}}}}},
       "phrases",
       {{{"shortcut", "인사"}, {"body", "안녕하세요\n반갑습니다"}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validate_settings(with(c.changes))[c.member], c.expected) << c.changes.dump();
}

TEST_F(SettingsTest, EarlierDefaultHotkeysMigrateOnlyUnderVersionOne) {
  struct Case {
    Json changes;
    const char* hotkey;
    const char* pharmacy_hotkey;
  };
  // The keys move only as a pair: both must be the earlier defaults, compared without regard to
  // case or blanks, and the version must be absent or 1. Ctrl+Alt+T beside Ctrl+Space stays
  // although the version is 1, and the full pair stays under version 2.
  const Case cases[] = {
      {{{"hotkey", "Ctrl+Alt+T"}, {"pharmacy_hotkey", "Ctrl+Alt+P"}}, "Ctrl+Space", "Alt+Space"},
      {{{"hotkey", "ctrl+alt+t"}, {"pharmacy_hotkey", "CTRL + ALT + P"}},
       "Ctrl+Space",
       "Alt+Space"},
      {{{"hotkey", "Ctrl+Alt+T"}, {"pharmacy_hotkey", "Ctrl+Alt+P"}, {"hotkey_defaults", 2}},
       "Ctrl+Alt+T",
       "Ctrl+Alt+P"},
      {{{"hotkey", "Ctrl+Alt+T"}, {"pharmacy_hotkey", "Ctrl+Space"}, {"hotkey_defaults", 1}},
       "Ctrl+Alt+T",
       "Ctrl+Space"},
      {{{"hotkey", "Alt+Space"}, {"pharmacy_hotkey", "Ctrl+Alt+P"}}, "Alt+Space", "Ctrl+Alt+P"},
      // Absent pharmacy key beside Alt+Space becomes Ctrl+Alt+P and stays so.
      {{{"hotkey", "Alt+Space"}}, "Alt+Space", "Ctrl+Alt+P"},
  };
  for (const auto& c : cases) {
    Json out = validate_settings(with(c.changes));
    EXPECT_EQ(out["hotkey"], c.hotkey) << c.changes.dump();
    EXPECT_EQ(out["pharmacy_hotkey"], c.pharmacy_hotkey) << c.changes.dump();
    // The result carries version 2 even when nothing moved, so a user who later picks the earlier
    // pair keeps it on the next read.
    EXPECT_EQ(out["hotkey_defaults"], 2);
  }
}

TEST_F(SettingsTest, RefusesWithTheSentenceOfTheFirstFault) {
  struct Case {
    Json value;
    const char* message;
  };
  // A missing hotkey is refused like an empty one, but a number gets the sentence about the
  // format. Key clashes are found after normalising, so alt+spacebar equals Alt+Space. The version
  // must be a true integer: true, "2" and 2.0 are all refused. The last two rows fix the order of
  // the checks: role comes before enabled and font_scale, and the clash of keys comes before the
  // version.
  const Case cases[] = {
      {Json::object(), kFormat},
      {Json::array({minimal()}), kFormat},
      {Json(5), kFormat},
      {Json("{}"), kFormat},
      {Json(nullptr), kFormat},
      {with({{"specialty", {"internal-medicine"}}}), kFormat},
      {with({{"specialty", "cardiology"}}), kFormat},
      {without("specialty"), kFormat},
      {without("domain"), kFormat},
      {with({{"language", "jp"}}), kFormat},
      {with({{"domain", nullptr}}), kFormat},
      {without("hotkey"), kBadCombination},
      {with({{"hotkey", ""}}), kBadCombination},
      {with({{"hotkey", 5}}), kHotkeyText},
      {with({{"hotkey", "Shift+K"}}),
       "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요."},
      {with({{"pharmacy_hotkey", nullptr}}), kHotkeyText},
      {with({{"pharmacy_hotkey", "ctrl + space"}}), kSameKeys},
      {with({{"hotkey", "Alt+Space"}, {"pharmacy_hotkey", "alt+spacebar"}}), kSameKeys},
      {with({{"hotkey_defaults", true}}), kVersion},
      {with({{"hotkey_defaults", "2"}}), kVersion},
      {with({{"hotkey_defaults", 2.0}}), kVersion},
      {with({{"hotkey_defaults", 3}}), kVersion},
      {with({{"hotkey_defaults", nullptr}}), kVersion},
      {with({{"excluded", "타이레놀"}}),
       "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다."},
      {with({{"phrases", "x"}}), "개인 문구는 최대 500개까지 등록할 수 있습니다."},
      {with({{"phrases", {{{"shortcut", "a"}}}}}), "개인 문구 형식을 확인하세요."},
      {with({{"autocomplete_source", "web"}}), "자동완성에 사용할 자료를 선택하세요."},
      {with({{"role", "nurse"}}), kMode},
      {with({{"role", nullptr}}), kMode},
      {with({{"pharmacy_mode", "drug"}}), kMode},
      {with({{"pharmacy_language", "jp"}}), "약사용 입력 언어를 확인하세요."},
      {with({{"enabled", "true"}}), kEnabled},
      {with({{"enabled", 1}}), kEnabled},
      {with({{"enabled", nullptr}}), kEnabled},
      {with({{"accept_key", "space"}}), "후보 확정 방식을 확인하세요."},
      {with({{"popup_size", "custom"}, {"popup_dimensions", nullptr}}),
       "마우스로 조절한 창 크기를 확인하세요."},
      {with({{"popup_size", "custom"}, {"popup_dimensions", {279, 300}}}),
       "자동완성 창 크기를 확인하세요."},
      {with({{"font_scale", 112}}), "글자 크기를 확인하세요."},
      {with({{"app_scope", "some"}}), "자동완성 사용 범위를 확인하세요."},
      {with({{"app_list", {"a\tb"}}}), "사용 범위는 한 줄에 하나씩, 160자 이하로 입력하세요."},
      {with({{"close_notice_seen", 0}}), "창 닫기 안내 설정을 확인하세요."},
      // Several faults: the earliest step speaks.
      {with({{"enabled", 1}, {"role", "nurse"}, {"font_scale", 1}}), kMode},
      {with({{"hotkey_defaults", 3}, {"pharmacy_hotkey", "Ctrl+Space"}}), kSameKeys},
  };
  for (const auto& c : cases) {
    const Json copy = c.value;
    EXPECT_EQ(refusal(c.value), c.message) << c.value.dump();
    EXPECT_EQ(c.value, copy);
  }
}

TEST_F(SettingsTest, ExcludedWordsAreTestedBeforeTheyAreDropped) {
  Json many = Json::array();
  // One more than the limit of 1000, with the same word throughout, so repeats count towards it.
  // Taking one away below leaves exactly 1000, which passes and is then dropped.
  for (int i = 0; i < 1001; ++i)
    many.push_back("w");
  EXPECT_EQ(refusal(with({{"excluded", many}})),
            "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다.");
  many.erase(many.size() - 1);
  EXPECT_EQ(validate_settings(with({{"excluded", many}}))["excluded"], Json::array());
}

TEST_F(SettingsTest, ProfileFailuresPassThrough) {
  testing::write_file(program_ / "assets" / "specialty-profiles.json", "not json");
  EXPECT_THROW(validate_settings(minimal()), ValueError);
  // Valid JSON, but the entry has no id, which gives a different error from unreadable text. The
  // new file is seen at once, so the failed load before it was not remembered.
  testing::write_file(program_ / "assets" / "specialty-profiles.json", R"([{"name": "내과"}])");
  EXPECT_THROW(validate_settings(minimal()), KeyError);
  // Loaded for every record: a record without a specialty still sees the damaged file.
  Json without = minimal();
  without.erase("specialty");
  EXPECT_THROW(validate_settings(without), KeyError);
  // With a sound profile list an empty object is refused with kFormat; the KeyError here shows
  // that the list is loaded before the record's form is checked.
  EXPECT_THROW(validate_settings(Json::object()), KeyError);
}

}  // namespace
}  // namespace velmora::desktop_app
