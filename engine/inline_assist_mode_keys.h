#pragma once
// The mode-key hook: stands in for a mode hotkey that the system refused
// because another program holds it. It recognises the configured
// combinations itself, swallows their main key (with its repeats and its
// release) and reports the role through on_hotkey on the hook thread.
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/inline_assist_keys.h"

namespace velmora::inline_assist {

class ModeKeys : public Keys {
 public:
  // (modifier flags Alt 1, Ctrl 2, Shift 4, Win 8; virtual key) -> role.
  using Bindings = std::map<std::pair<int, int>, std::string>;
  // Called on the hook thread with the foreground window and the role; it
  // must return at once (the Windows layer only queues an event).
  using OnHotkey = std::function<void(win32::HWND window, const std::string& role)>;

  // Starts with no bindings; the failure of Keys() when the hook is not installed.
  explicit ModeKeys(OnHotkey on_hotkey);

  // Replaces the bindings with a copy of `bindings`, as one whole.
  void configure(const Bindings& bindings);

  struct State;

 private:
  State& state();
};

}  // namespace velmora::inline_assist
