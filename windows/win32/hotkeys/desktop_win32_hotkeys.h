#pragma once
// Hotkey text ("Ctrl+Space") and the (modifier flags, virtual key) pair that
// RegisterHotKey takes. Pure: only the three constant name tables are read.
#include <array>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::desktop_win32 {

struct HotkeyName {
  std::string_view name;
  int value;
};

struct HotkeyAlias {
  std::string_view alias;
  std::string_view name;
};

// Modifier names to RegisterHotKey bits, in the order they are written out
// (not the order of the bits).
extern const std::array<HotkeyName, 4> HOTKEY_MODIFIERS;
// Key names to virtual-key codes; no two names share a code, so a code can be
// searched back to its one name.
extern const std::array<HotkeyName, 101> HOTKEY_KEYS;
// Alternative names to the canonical modifier or key name.
extern const std::array<HotkeyAlias, 9> HOTKEY_ALIASES;

// Always set by hotkey(): a held key must not repeat the hotkey.
inline constexpr int MOD_NOREPEAT = 16384;

struct HotkeyPair {
  int flags;
  int key;
  bool operator==(const HotkeyPair&) const = default;
};

// Parses hotkey text; anything that is not a JSON string is refused.
// Failures are ValueError with the sentence shown to the user.
HotkeyPair hotkey(const Json& value);

// The canonical text of a recorded combination, checked again by hotkey().
// Only the bits of HOTKEY_MODIFIERS in flags are read.
std::string format_hotkey(int flags, int key);

}  // namespace velmora::desktop_win32
