#pragma once
// The mode-key hook: stands in for a mode hotkey that the system refused
// because another program holds it. It recognises the configured
// combinations itself, swallows their main key (with its repeats and its
// release) and queues the press in its ring; poll() hands each press to
// on_hotkey on the owner's thread, so the hook procedure itself never calls
// out, allocates or locks.
//
// When the combination holds Alt, the hook injects the unassigned key before
// the Alt release, so Windows does not take the bare Alt as a menu key.
#include <array>
#include <atomic>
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
  // Called by poll() with the foreground window at the key-down and the role.
  using OnHotkey = std::function<void(win32::HWND window, const std::string& role)>;

  // Starts with no bindings; the failure of Keys() when the hook is not installed.
  explicit ModeKeys(OnHotkey on_hotkey);

  // Replaces the bindings with a copy of `bindings`, as one whole (UI thread).
  // At most 8 combinations and 8 distinct roles over the hook's life.
  void configure(const Bindings& bindings);
  // Hands every queued press to on_hotkey; returns how many.
  int poll();
  // Forgets every queued press.
  void discard();

  struct State;

 private:
  State& state();
};

}  // namespace velmora::inline_assist
