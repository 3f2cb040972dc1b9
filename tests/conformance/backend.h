#pragma once
// What a conformance case needs beyond win32::Api: the back end under test
// and a second process that owns a classic edit control. On the native back
// end that process is this test program started again with --peer; on the
// simulated desktop it is a simulated program, as every desktop test models
// other programs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/win32/api.h"

namespace conformance {

// The second process: its top-level window with one classic edit control
// that has the keyboard focus, holding the hotkey Ctrl+Alt+F11.
struct Peer {
  win32::HWND top = nullptr;
  win32::HWND edit = nullptr;
  win32::DWORD pid = 0;
  win32::DWORD thread = 0;
};

// The hotkey the peer holds.
inline constexpr win32::UINT PEER_HOTKEY_MODIFIERS = 0x0003;  // MOD_ALT | MOD_CONTROL
inline constexpr win32::UINT PEER_HOTKEY_KEY = 0x7A;          // VK_F11

class Backend {
 public:
  virtual ~Backend() = default;
  // "sim" or "native".
  virtual const char* name() const = 0;
  // A fresh desktop for the next case (the simulated one is replaced).
  virtual void reset() = 0;
  virtual Peer start_peer() = 0;
  virtual void stop_peer(const Peer& peer) = 0;
  // Runs a helper mode of this program when the arguments ask for one that
  // belongs to the back end; true with the exit code when one ran.
  virtual bool run_helper(const std::vector<std::string>& arguments, int* exit_code) = 0;
  // A text value under HKEY_CURRENT_USER\key, made for one case; the facade
  // only reads the registry, so the back end writes it.
  virtual void set_registry_string(const std::u16string& key, const std::u16string& name,
                                   const std::u16string& value) = 0;
  virtual void set_registry_dword(const std::u16string& key, const std::u16string& name,
                                  win32::DWORD value) = 0;
  virtual void remove_registry_key(const std::u16string& key) = 0;
  // Presses the button id in the next message box titled caption, as a user
  // would; without this a message box waits forever.
  virtual void answer_message_box(const std::u16string& caption, int id) = 0;
  // Makes the desktop one whose UI Automation has CUIAutomation only (as
  // Windows 7); false when the back end cannot: a real system's classes are
  // what its registry says.
  virtual bool drop_uia8() = 0;
};

// The back end this program was built for.
Backend& backend();
bool on_sim();

// This program's own command line with the given arguments.
std::u16string self_command(const std::vector<std::u16string>& arguments);

// Pumps this thread's messages until done() or the time is up.
bool pump_until(const std::function<bool()>& done, int milliseconds = 5000);

}  // namespace conformance
