#pragma once
// The program's anchor in the Windows shell: a hidden top-level window that
// receives the global hotkeys and the tray icon's callbacks, the tray icon
// with its tooltip and balloons, and a 40 ms pump on the UI thread that hands
// the queued events to the owner's handlers. The window procedure only queues;
// handlers run from poll, never inside it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "windows/desktop/native_events.h"
#include "windows/desktop/native_modes.h"
#include "windows/desktop/timer_host.h"
#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

class Native {
 public:
  // Called with (target, role) for a mode key, with (target, nothing) for the main hotkey.
  using HotkeyHandler =
      std::function<void(win32::HWND target, const std::optional<std::string>& role)>;
  using SettingsHandler = std::function<void()>;
  // Receives "<Kind>: <message>" of a handler's escaped error.
  using ErrorReporter = std::function<void(const std::string& description)>;

  // Fails with an OsError when the window class or the window cannot be created.
  Native(TimerHost& root, HotkeyHandler on_hotkey, SettingsHandler on_settings,
         ErrorReporter report = {});
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  // The window procedure.
  win32::LRESULT dispatch(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp, win32::LPARAM lp);
  // The pump: drains the queue into the handlers and schedules itself again.
  void poll();
  // Replaces the tray icon's tooltip (cut to 127 UTF-16 units).
  void tooltip(std::string_view text);
  // Shows an information balloon at the tray icon.
  void notify(std::string_view title, std::string_view message);
  // The main hotkey (hotkey text). ValueError when refused.
  void bind(const Json& value);
  // The mode hotkeys per role (hotkey text, or null for no key); Alt+Space
  // and Ctrl+Space held by another program fall back to the mode-key hook.
  void bind_modes(const Json& physician, const Json& pharmacist);
  // Silences the hotkeys while the user records a new shortcut; queued
  // hotkey records are dropped either way.
  void suspend_shortcuts(bool suspended);
  // Removes hotkeys, icon, window and class; queued records are dropped.
  void close();

  // Whether the last attempt to add the tray icon succeeded.
  bool tray_ok() const { return tray_ok_; }
  win32::HWND hwnd() const { return hwnd_; }
  const std::u16string& classname() const { return classname_; }
  NativeEvents& events() { return events_; }
  NativeModes& modes() { return modes_; }

 private:
  void schedule();
  void handle(const NativeEvent& event);
  void report(const std::string& description);

  TimerHost& root_;
  HotkeyHandler on_hotkey_;
  SettingsHandler on_settings_;
  ErrorReporter report_;
  NativeEvents events_;
  bool running_ = true;
  NativeModes modes_{events_};  // main and mode hotkeys, and the fallback hook
  bool capture_suspended_ = false;
  win32::UINT taskbar_message_ = 0;
  std::u16string classname_;
  win32::WINDOWCLASS windowclass_;
  win32::HWND hwnd_ = nullptr;
  win32::HICON app_icon_ = nullptr;
  win32::ICON icon_;
  bool tray_ok_ = false;
  bool closed_ = false;
  // Pending timer callbacks hold a weak reference; they do nothing once it is gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace velmora::desktop_win32
