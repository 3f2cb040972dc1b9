#pragma once
// The mode hotkeys of the hidden window: one system hotkey per role, and the
// keyboard-hook fallback for Alt+Space and Ctrl+Space when another program
// holds them; plus the single main hotkey. New keys are registered before old
// ones are released, and any failure leaves the previous keys in force.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/inline_assist_mode_keys.h"
#include "foundation/json.h"
#include "windows/desktop/native_events.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"
#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

class NativeModes {
 public:
  // A mode hotkey: its role and its (flags with MOD_NOREPEAT, key) pair.
  struct Binding {
    std::string role;
    HotkeyPair pair;
    bool operator==(const Binding&) const = default;
  };

  // Presses of the fallback hook go to `events` when poll() drains it.
  explicit NativeModes(NativeEvents& events);
  ~NativeModes();
  NativeModes(const NativeModes&) = delete;
  NativeModes& operator=(const NativeModes&) = delete;

  // The hidden window every registration uses.
  void set_window(win32::HWND hwnd) { hwnd_ = hwnd; }

  // The main hotkey (ids 1 and 2 alternate). ValueError when refused.
  void bind(const Json& value);
  // One key per given role (nothing: that role has no key). ValueError for a
  // refused key; the hook's RuntimeError when the fallback cannot start.
  void bind_modes(const Json& physician, const Json& pharmacist);
  // Empties the hook's map while a shortcut is recorded; restores it after.
  void suspend(bool suspended);
  // Closes the hook and releases every registration.
  void close();
  // On the UI thread's pump: moves the fallback hook's presses into the
  // event queue, and installs the hook again when Windows removed it.
  void poll();

  // The role of a mode hotkey id, if it is one.
  std::optional<std::string> role(int id) const;
  int active_id() const { return active_id_; }
  const std::optional<HotkeyPair>& binding() const { return binding_; }
  const std::map<int, Binding>& mode_bindings() const { return mode_bindings_; }
  const std::set<int>& fallback_ids() const { return fallback_ids_; }
  inline_assist::ModeKeys* mode_keys() const { return mode_keys_.get(); }

 private:
  inline_assist::ModeKeys::Bindings hook_map(int mask) const;

  NativeEvents& events_;
  win32::HWND hwnd_ = nullptr;
  int active_id_ = 1;
  std::optional<HotkeyPair> binding_;
  std::map<int, Binding> mode_bindings_;
  std::set<int> fallback_ids_;
  std::unique_ptr<inline_assist::ModeKeys> mode_keys_;
};

}  // namespace velmora::desktop_win32
