/*
 * Turns hotkey text into RegisterHotKey numbers and back, using three constant tables. Parsing
 * upper-cases the text, drops spaces, splits at plus signs and replaces aliases; the last part
 * must then be a key and the ones before it modifiers. Formatting walks the same tables the other
 * way and feeds its result to the parser, so both directions obey one set of rules. Refusals are
 * thrown as ValueError with a Korean sentence for the user.
 */
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::desktop_win32 {

// The extern declarations in the header give these tables external linkage; constexpr alone would
// keep them private to this source.
constexpr std::array<HotkeyName, 4> HOTKEY_MODIFIERS = {{
    {"CTRL", 2},
    {"ALT", 1},
    {"SHIFT", 4},
    {"WIN", 8},
}};

// The size is repeated in the header and must match the rows. A spare slot would hold an empty
// name with value 0, which the empty last part of "Ctrl+" would then match.
constexpr std::array<HotkeyName, 101> HOTKEY_KEYS = {{
    {"A", 65},
    {"B", 66},
    {"C", 67},
    {"D", 68},
    {"E", 69},
    {"F", 70},
    {"G", 71},
    {"H", 72},
    {"I", 73},
    {"J", 74},
    {"K", 75},
    {"L", 76},
    {"M", 77},
    {"N", 78},
    {"O", 79},
    {"P", 80},
    {"Q", 81},
    {"R", 82},
    {"S", 83},
    {"T", 84},
    {"U", 85},
    {"V", 86},
    {"W", 87},
    {"X", 88},
    {"Y", 89},
    {"Z", 90},
    {"0", 48},
    {"1", 49},
    {"2", 50},
    {"3", 51},
    {"4", 52},
    {"5", 53},
    {"6", 54},
    {"7", 55},
    {"8", 56},
    {"9", 57},
    {"F1", 112},
    {"F2", 113},
    {"F3", 114},
    {"F4", 115},
    {"F5", 116},
    {"F6", 117},
    {"F7", 118},
    {"F8", 119},
    {"F9", 120},
    {"F10", 121},
    {"F11", 122},
    {"F12", 123},
    {"F13", 124},
    {"F14", 125},
    {"F15", 126},
    {"F16", 127},
    {"F17", 128},
    {"F18", 129},
    {"F19", 130},
    {"F20", 131},
    {"F21", 132},
    {"F22", 133},
    {"F23", 134},
    {"F24", 135},
    {"NUM0", 96},
    {"NUM1", 97},
    {"NUM2", 98},
    {"NUM3", 99},
    {"NUM4", 100},
    {"NUM5", 101},
    {"NUM6", 102},
    {"NUM7", 103},
    {"NUM8", 104},
    {"NUM9", 105},
    {"SPACE", 32},
    {"TAB", 9},
    {"ENTER", 13},
    {"ESC", 27},
    {"BACKSPACE", 8},
    {"INSERT", 45},
    {"DELETE", 46},
    {"HOME", 36},
    {"END", 35},
    {"PAGEUP", 33},
    {"PAGEDOWN", 34},
    {"LEFT", 37},
    {"UP", 38},
    {"RIGHT", 39},
    {"DOWN", 40},
    {"PLUS", 187},
    {"MINUS", 189},
    {"COMMA", 188},
    {"PERIOD", 190},
    {"SLASH", 191},
    {"BACKSLASH", 220},
    {"SEMICOLON", 186},
    {"QUOTE", 222},
    {"BACKTICK", 192},
    {"LEFTBRACKET", 219},
    {"RIGHTBRACKET", 221},
    {"NUMPLUS", 107},
    {"NUMMINUS", 109},
    {"NUMMULTIPLY", 106},
    {"NUMDIVIDE", 111},
    {"NUMDECIMAL", 110},
}};

// Looked up once per part, so the right-hand name must itself stand in a key or modifier table,
// not be another alias.
constexpr std::array<HotkeyAlias, 9> HOTKEY_ALIASES = {{
    {"SPACEBAR", "SPACE"},
    {"CONTROL", "CTRL"},
    {"WINDOWS", "WIN"},
    {"RETURN", "ENTER"},
    {"ESCAPE", "ESC"},
    {"PGUP", "PAGEUP"},
    {"PGDN", "PAGEDOWN"},
    {"DEL", "DELETE"},
    {"INS", "INSERT"},
}};

namespace {

const char* const kNotText = "단축키 형식을 확인하세요.";
const char* const kBadCombination =
    "Ctrl·Alt·Win 중 하나와 함께 사용할 키를 눌러 주세요. F1~F24는 단독으로도 지정할 수 "
    "있습니다.";
const char* const kNeedsModifier =
    "일반 글자 입력과 겹치지 않도록 Ctrl·Alt·Win 중 하나를 함께 눌러 주세요.";
const char* const kUnknownKey = "이 키는 단축키로 지원하지 않습니다. 다른 키를 눌러 주세요.";

template <std::size_t N>
std::optional<int> find_value(const std::array<HotkeyName, N>& table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return entry.value;
  return std::nullopt;
}

std::string canonical(std::string part) {
  for (const auto& alias : HOTKEY_ALIASES)
    if (alias.alias == part) return std::string(alias.name);
  return part;
}

// Gives at least one part, an empty one for empty text, so the caller may use back(). "Ctrl +
// PgUp" becomes "CTRL+PGUP" and then CTRL, PAGEUP.
std::vector<std::string> parts_of(const std::string& raw) {
  std::string upper = text::upper(raw);
  std::erase(upper, ' ');
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = upper.find('+', start);
    // With no plus left, plus - start exceeds the remaining length and substr stops at the end of
    // the text.
    parts.push_back(canonical(upper.substr(start, plus - start)));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return parts;
}

bool is_function_key(int code) {
  return code >= 112 && code <= 135;
}

// Ctrl, Alt, Shift and Win, and the few keys whose title case would read badly.
std::string label(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kLabels = {{
      {"CTRL", "Ctrl"},
      {"ALT", "Alt"},
      {"SHIFT", "Shift"},
      {"WIN", "Win"},
      {"PAGEUP", "PageUp"},
      {"PAGEDOWN", "PageDown"},
      {"BACKSPACE", "Backspace"},
      {"LEFTBRACKET", "LeftBracket"},
      {"RIGHTBRACKET", "RightBracket"},
      {"BACKSLASH", "Backslash"},
  }};
  for (const auto& [key, shown] : kLabels)
    if (key == name) return std::string(shown);
  bool f_key =
      name.size() > 1 && name[0] == 'F' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (name.size() == 1 || f_key) return std::string(name);
  return text::title(name);
}

}  // namespace

// Ctrl+Shift+A gives 2 + 4 = 6, then 6 | 16384 = 16390 as flags, with key 65.
HotkeyPair hotkey(const Json& value) {
  if (!value.is_string()) throw ValueError(kNotText);
  std::vector<std::string> parts = parts_of(value.get<std::string>());

  std::optional<int> key = find_value(HOTKEY_KEYS, parts.back());
  // A set, not a comparison of every pair: settings files and backups hand
  // over text of any length.
  std::unordered_set<std::string_view> seen;
  // Must run before the flags are added up: a repeated ALT would make 1 + 1 = 2, which is CTRL.
  // Aliases are already resolved, so "Ctrl+Control+A" is caught as well.
  for (const std::string& part : parts)
    if (!seen.insert(part).second) throw ValueError(kBadCombination);
  int flags = 0;
  bool anchored = false;  // Ctrl, Alt or Win: Shift alone still collides with typing
  // Leaves out the last part, which is the key; a lone key such as F5 skips the loop and keeps
  // flags at 0.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::optional<int> bit = find_value(HOTKEY_MODIFIERS, parts[i]);
    if (!bit) throw ValueError(kBadCombination);
    flags += *bit;
    if (parts[i] != "SHIFT") anchored = true;
  }
  if (!key) throw ValueError(kBadCombination);
  // Shift+F5 passes because of its function key, while Shift+A is refused.
  if (!anchored && !is_function_key(*key)) throw ValueError(kNeedsModifier);
  return HotkeyPair{flags | MOD_NOREPEAT, *key};
}

std::string format_hotkey(int flags, int key) {
  auto found = std::find_if(HOTKEY_KEYS.begin(), HOTKEY_KEYS.end(),
                            [key](const HotkeyName& entry) { return entry.value == key; });
  if (found == HOTKEY_KEYS.end()) throw ValueError(kUnknownKey);
  std::string out;
  for (const auto& modifier : HOTKEY_MODIFIERS) {
    if (flags & modifier.value) out += label(modifier.name) + "+";
  }
  out += label(found->name);
  // Called only for its exceptions: a recorded Shift and A would come out as "Shift+A" and be
  // refused here.
  hotkey(Json(out));
  return out;
}

}  // namespace velmora::desktop_win32
