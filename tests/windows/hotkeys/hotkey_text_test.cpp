/*
 * Checks the conversion between hotkey text and the pair of modifier flags and key code, in both
 * directions. The tables are checked first for distinct codes and valid aliases, which the
 * conversions rely on. hotkey then turns JSON text into a pair, format_hotkey turns flags and a
 * key into the canonical text, and the last test joins them in a round trip. Refusals are compared
 * by their exact sentence, so changing a message breaks these tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace velmora::desktop_win32 {
namespace {

// For JSON values that are not strings, such as a number, null or an array.
const char* const kNotText = "단축키 형식을 확인하세요.";
// Covers malformed text as a whole: empty or repeated parts, a key before its modifier, no key, or
// an unknown name such as F25.
const char* const kBadCombination =
    "Ctrl·Alt·Win 중 하나와 함께 사용할 키를 눌러 주세요. F1~F24는 단독으로도 지정할 수 "
    "있습니다.";
// For a known key without Ctrl, Alt or Win. Shift alone is not enough, except with keys such as
// F24 that may stand alone.
const char* const kNeedsModifier =
    "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요.";
// Comes from format_hotkey for a key code without a name; hotkey answers an unknown name with
// kBadCombination instead.
const char* const kUnknownKey = "이 키는 단축키로 지원하지 않습니다. 다른 키를 눌러 주세요.";

// Turns the outcome into text, so that a value accepted by mistake shows up as a plain mismatch.
// Only ValueError is caught; another exception fails the test.
std::string refusal(const Json& value) {
  try {
    hotkey(value);
  } catch (const ValueError& error) {
    return error.what();
  }
  return "(accepted)";
}

std::string format_refusal(int flags, int key) {
  try {
    format_hotkey(flags, key);
  } catch (const ValueError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(HotkeyTables, HoldTheNamedKeysWithDistinctCodes) {
  std::set<int> codes;
  for (const auto& entry : HOTKEY_KEYS)
    codes.insert(entry.value);
  // A set drops duplicates, so equal sizes prove that no two names share a code. Otherwise a code
  // could not be turned back into one certain name.
  EXPECT_EQ(codes.size(), HOTKEY_KEYS.size());
  EXPECT_EQ(HOTKEY_KEYS.front().name, "A");
  // Letters and digits fill places 0 to 35, so F1 stands at 36 and F24 at 36 + 23 = 59.
  EXPECT_EQ(HOTKEY_KEYS[35].name, "9");
  EXPECT_EQ(HOTKEY_KEYS[36].name, "F1");
  EXPECT_EQ(HOTKEY_KEYS[59].name, "F24");
  EXPECT_EQ(HOTKEY_KEYS[59].value, 135);
  EXPECT_EQ(HOTKEY_KEYS[60].name, "NUM0");
  EXPECT_EQ(HOTKEY_KEYS[70].name, "SPACE");
  EXPECT_EQ(HOTKEY_KEYS.back().name, "NUMDECIMAL");
  EXPECT_FALSE(codes.count(108));  // the keypad separator is no hotkey key
  // An alias must lead to a name in one of the two tables, or text using it could not be resolved.
  for (const auto& alias : HOTKEY_ALIASES) {
    bool canonical = false;
    for (const auto& m : HOTKEY_MODIFIERS)
      canonical |= m.name == alias.name;
    for (const auto& k : HOTKEY_KEYS)
      canonical |= k.name == alias.name;
    EXPECT_TRUE(canonical) << alias.alias;
  }
}

TEST(Hotkey, ParsesTextToFlagsAndKey) {
  struct Case {
    const char* text;
    HotkeyPair pair;
  };
  // The flags add Alt 1, Ctrl 2, Shift 4 and Win 8 to 16384, the Win32 no-repeat flag, so
  // Ctrl+Shift gives 16384 + 2 + 4 = 16390. Case, spaces and the order of modifiers make no
  // difference.
  const Case cases[] = {
      {"ctrl + shift + t", {16390, 84}},
      {"Control+Shift+T", {16390, 84}},
      {"CTRL+SHIFT+T", {16390, 84}},
      {"ctrl + alt + k", {16387, 75}},
      {"Alt+Ctrl+K", {16387, 75}},
      {"Ctrl+Space", {16386, 32}},
      {"Alt+Space", {16385, 32}},
      {"Alt+Spacebar", {16385, 32}},
      {"Win+Space", {16392, 32}},
      {"Control+Escape", {16386, 27}},
      {"Ctrl+Page Up", {16386, 33}},
      {"Ctrl+PgDn", {16386, 34}},
      {"F5", {16384, 116}},
      {"F13", {16384, 124}},
      {"Shift+F24", {16388, 135}},
      {"Ctrl+Plus", {16386, 187}},
      {"Ctrl+NumPlus", {16386, 107}},
      {"Ctrl+Num0", {16386, 96}},
      {"Ctrl+0", {16386, 48}},
      {"Ctrl+NumDivide", {16386, 111}},
      {"Ctrl+\xC4\xB1", {16386, 73}},  // dotless i upper-cases to I
  };
  for (const auto& c : cases)
    EXPECT_EQ(hotkey(Json(c.text)), c.pair) << c.text;
}

TEST(Hotkey, RefusesWithTheSentenceOfTheFault) {
  struct Case {
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {Json(5), kNotText},
      {Json(nullptr), kNotText},
      {Json::array({"Ctrl", "K"}), kNotText},
      {Json(""), kBadCombination},
      {Json("Ctrl+"), kBadCombination},
      {Json("Ctrl++K"), kBadCombination},
      {Json("+"), kBadCombination},
      {Json("Ctrl+Ctrl+K"), kBadCombination},
      {Json("Ctrl+Control+K"), kBadCombination},
      {Json("K+Ctrl"), kBadCombination},
      {Json("Ctrl+Shift"), kBadCombination},
      {Json("Ctrl+F25"), kBadCombination},
      {Json("Ctrl+\xC3\x9F"), kBadCombination},  // ß upper-cases to SS
      {Json("Ctrl+\tK"), kBadCombination},       // only U+0020 is removed
      {Json("K"), kNeedsModifier},
      {Json("Space"), kNeedsModifier},
      {Json("Shift+K"), kNeedsModifier},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal(c.value), c.message) << c.value.dump();
}

// A repeated part is refused wherever it stands, also far apart in a long
// crafted text; the same text without the repeat is refused for its other
// faults with the same sentence.
TEST(Hotkey, RefusesRepeatedPartsAnywhere) {
  // Holds K0+ to K4999+, all different, so a closing K0 repeats a part 5000 places back, while a
  // closing K repeats nothing.
  std::string many;
  for (int i = 0; i < 5000; ++i)
    many += "K" + std::to_string(i) + "+";
  const std::vector<std::string> texts{"Ctrl+K+K",
                                       "Alt+Shift+Ctrl+Shift+K",
                                       "Ctrl+Alt+Ctrl",
                                       "Ctrl+Windows+Win+K",
                                       "Ctrl+" + many + "K0",
                                       many + "Ctrl+Alt+Ctrl",
                                       many + "K"};
  for (const std::string& text : texts)
    EXPECT_EQ(refusal(Json(text)), kBadCombination) << text.substr(0, 40);
}

TEST(FormatHotkey, WritesTheCanonicalText) {
  struct Case {
    int flags;
    int key;
    const char* text;
  };
  // Modifiers are written in the order Ctrl, Alt, Shift, Win, whatever the flags' numeric order.
  // Flags 3 and 16387 give the same text, since the no-repeat bit has no name.
  const Case cases[] = {
      {3, 75, "Ctrl+Alt+K"},    {16387, 75, "Ctrl+Alt+K"},
      {0, 112, "F1"},           {10, 219, "Ctrl+Win+LeftBracket"},
      {1, 107, "Alt+Numplus"},  {2, 96, "Ctrl+Num0"},
      {2, 187, "Ctrl+Plus"},    {15, 33, "Ctrl+Alt+Shift+Win+PageUp"},
      {2, 8, "Ctrl+Backspace"}, {1, 220, "Alt+Backslash"},
      {4, 135, "Shift+F24"},    {2, 27, "Ctrl+Esc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_hotkey(c.flags, c.key), c.text);
    // Masking with 15 keeps the four modifier bits, and 16384 is then set as hotkey does: both 3
    // and 16387 lead to 16387.
    EXPECT_EQ(hotkey(Json(c.text)), (HotkeyPair{(c.flags & 15) | 16384, c.key})) << c.text;
  }
}

TEST(FormatHotkey, RefusesUnknownKeysAndUnanchoredCombinations) {
  EXPECT_EQ(format_refusal(4, 96), kNeedsModifier);
  // Ctrl is present here, so the key code alone causes the refusal.
  EXPECT_EQ(format_refusal(2, 20), kUnknownKey);
  EXPECT_EQ(format_refusal(2, 108), kUnknownKey);
}

TEST(FormatHotkey, RoundTripsEveryKeyWithCtrl) {
  // Ctrl is used because letters and digits would be refused without a modifier.
  for (const auto& entry : HOTKEY_KEYS) {
    std::string text = format_hotkey(2, entry.value);
    EXPECT_EQ(hotkey(Json(text)), (HotkeyPair{16386, entry.value})) << text;
  }
}

}  // namespace
}  // namespace velmora::desktop_win32
