#pragma once
// The shortcut-capture hook of the hotkey recorder: while the recorder's
// dialog is the foreground window it swallows every key, so no combination
// reaches any program, and reports each press and release as events.
#include <array>
#include <utility>

#include "engine/inline_assist_keys.h"

namespace velmora::inline_assist {

class ShortcutCapture : public Keys {
 public:
  // Virtual key -> modifier flag (Shift 4, Ctrl 2, Alt 1, Win 8).
  static const std::array<std::pair<int, int>, 11> MODIFIERS;

  // Live as soon as it returns; the failure of Keys() when the hook is not installed.
  explicit ShortcutCapture(win32::HWND hwnd);

  struct State;
};

}  // namespace velmora::inline_assist
