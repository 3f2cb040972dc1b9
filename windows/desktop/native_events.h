#pragma once
// The queue between the hidden window's procedure (and the mode-key hook
// thread) and the UI thread's pump. Each operation is atomic.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

// A mode hotkey: the window the user pressed it in, and the role it stands for.
struct ModeEvent {
  win32::HWND target = nullptr;
  std::string role;
};

// The main hotkey, which carries no role.
struct HotkeyEvent {
  win32::HWND target = nullptr;
};

// A click on the tray icon or on a balloon.
struct SettingsEvent {};

using NativeEvent = std::variant<ModeEvent, HotkeyEvent, SettingsEvent>;

class NativeEvents {
 public:
  void push(NativeEvent event);
  // The oldest record, or nothing when the queue is empty.
  std::optional<NativeEvent> pop();
  // Drops every queued hotkey record ("mode" and "hotkey"); "settings" records stay.
  void remove_hotkeys();
  void clear();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<NativeEvent> events_;
};

}  // namespace velmora::desktop_win32
