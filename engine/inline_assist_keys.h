#pragma once
// The accept-key hook: one system-wide low-level keyboard hook on a thread of
// its own. While the candidate popup is armed it takes Enter, Tab, Esc, Up
// and Down away from the program being typed in; every other key-down tells
// the engine that the user is typing. The hook procedure only reads a few
// published fields, decides and puts an event into a fixed ring; it never
// allocates, locks or waits. All real work happens on the UI thread when it
// drains the ring.
//
// Everything the hook thread touches lives in a shared state object, so the
// thread never outlives what it uses, even when close() gives up waiting.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/timer_host.h"
#include "windows/win32/types.h"

namespace velmora::workers {
class Group;
}

namespace velmora::inline_assist {

// The extra-information mark of every keystroke the program injects itself.
inline constexpr win32::ULONG_PTR OWN_INPUT = 52533;
using KEYINFO = win32::KEYINFO;

// An arming lasts this long (seconds, strictly less).
inline constexpr double ARMING_LIFETIME = 0.7;

// What the popup looked like when it armed the hook; replaced whole.
struct Arming {
  win32::HWND hwnd = nullptr;
  double armed_at = 0;  // monotonic seconds
  std::int64_t token = 0;
  bool has_rows = false;
  // The focused control of hwnd's thread and hwnd's process at arming; the
  // hook takes keys only while both are unchanged (null/0: not checked).
  win32::HWND focus = nullptr;
  win32::DWORD pid = 0;
};

// What an arming records of hwnd now: its thread's focused control and its process.
Arming arming_for(win32::HWND hwnd, double armed_at, std::int64_t token, bool has_rows);

enum class EventKind { changed, next, previous, dismiss, accept, modifier, key, released, mode };
// The event's name: "changed", "next", … "released".
std::string_view kind_name(EventKind kind);

// One event of a hook's queue. Accept-key events carry the arming's token
// ("changed" carries none); capture events carry (flags, vk) or whether every
// captured key is released; mode events the foreground window and the role.
// `time` is when the hook saw the key (monotonic seconds, 0 when unknown);
// it says when, not what, so events compare without it.
struct KeyEvent {
  EventKind kind = EventKind::changed;
  std::optional<std::int64_t> token;
  int flags = 0;
  int vk = 0;
  bool all_released = false;
  win32::HWND window = nullptr;
  int role = -1;
  double time = 0;
  bool operator==(const KeyEvent& other) const;
};

class Keys {
 public:
  // Installs the hook; RuntimeError "자동완성 확정 키를 등록하지 못했습니다." when
  // it is not installed within 3 s. The hook starts disabled.
  Keys();
  // The same, and every event the hook queues wakes the owner's loop.
  explicit Keys(std::shared_ptr<Waker> waker);
  virtual ~Keys();
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  // The hook procedure (called by the system on the hook thread; tests call
  // it directly). 1 swallows the key; otherwise CallNextHookEx's result.
  win32::LRESULT callback(int code, win32::WPARAM wp, win32::LPARAM lp);
  // The low-level mouse hook's procedure beside it (for the watchdog below):
  // notes when the mouse was used and passes every event on.
  win32::LRESULT mouse_callback(int code, win32::WPARAM wp, win32::LPARAM lp);
  // Removes the hook and ends its thread, waiting at most 2 s.
  void close();

  // The fields the UI thread steers; each is read and written whole.
  void set_enabled(bool enabled);
  bool enabled() const;
  // "selected-enter", "enter", "tab-enter" or "click"; any other text accepts nothing.
  void set_accept_mode(std::string_view mode);
  std::string_view accept_mode() const;
  void set_armed(std::optional<Arming> arming);
  std::optional<Arming> armed() const;
  void set_choice_made(bool made);
  bool choice_made() const;

  // The oldest queued event, without waiting; nothing when the queue is empty.
  std::optional<KeyEvent> take_event();
  bool has_events() const;

  // The hook thread's Windows thread id (0 before it ran).
  win32::DWORD thread_id() const;

  // Health. Windows silently removes a hook that was too slow; the owner's
  // timer calls watch() and the hook is installed again when input reached
  // the system (GetLastInputInfo) but neither the keyboard procedure nor a
  // low-level mouse hook beside it, which sees the mouse input the system
  // counts too, and then nothing came for `grace_ms`. True when a
  // reinstallation was asked for.
  bool watch(win32::DWORD grace_ms = 500);
  // How often the hook thread answered such a request (a failed
  // installation keeps the hook that was there).
  int reinstalls() const;
  // Events the full ring had to drop.
  std::uint64_t dropped_events() const;

  struct Shared;

 protected:
  // For the derived hooks: they fill their own state first, then start().
  explicit Keys(std::shared_ptr<Shared> shared);
  void start();

  std::shared_ptr<Shared> shared_;

 private:
  // The hook thread, in a group of its own (none once closed).
  std::unique_ptr<workers::Group> thread_;
};

}  // namespace velmora::inline_assist
