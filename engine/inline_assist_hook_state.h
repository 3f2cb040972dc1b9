#pragma once
// Internal to the engine's hooks: the state a hook shares with its thread.
// The hook thread holds it by shared_ptr, so it stays valid however long the
// thread runs; the derived hooks extend it with their own fields.
//
// The hook procedure allocates nothing and takes no lock: it reads published
// records (sequence locks), writes events into a fixed ring and returns.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/hook_published.h"
#include "engine/hook_ring.h"
#include "engine/inline_assist_keys.h"
#include "windows/win32/api.h"

namespace velmora::inline_assist {

// Room for a burst of typing while the UI thread is busy; beyond it events
// are dropped and counted rather than block the hook.
inline constexpr std::size_t EVENT_RING_SIZE = 1024;
using EventRing = HookRing<KeyEvent, EVENT_RING_SIZE>;

// Keys swallowed at key-down whose repeats and key-up are swallowed too, with
// the event to post at the key-up (if any). Hook thread only; virtual keys are
// below 256, so a fixed table avoids allocating inside the hook.
class BlockedKeys {
 public:
  bool contains(win32::DWORD vk) const { return vk < entries_.size() && entries_[vk].present; }
  void block(win32::DWORD vk, std::optional<KeyEvent> pending, win32::DWORD time);
  // Forgets vk and returns the event stored with it.
  std::optional<KeyEvent> release(win32::DWORD vk);
  // Forgets vk when it was blocked long before `time` (a missed key-up must
  // not leave a key swallowed for good); true when the forgotten entry held
  // an event, whose room in the ring the caller then gives back.
  bool forget_stale(win32::DWORD vk, win32::DWORD time);

 private:
  struct Entry {
    bool present = false;
    win32::DWORD since = 0;
    std::optional<KeyEvent> pending;
  };
  std::array<Entry, 256> entries_{};
};

// The arming record as the hook reads it; `generation` tells one arming
// from the next, so the hook can disarm exactly the one it consumed.
struct PublishedArming {
  win32::HWND hwnd = nullptr;
  double armed_at = 0;
  std::int64_t token = 0;
  std::uint64_t generation = 0;
  win32::HWND focus = nullptr;
  win32::DWORD pid = 0;
  bool present = false;
  bool has_rows = false;
};

struct Keys::Shared {
  Shared();
  virtual ~Shared() = default;

  // The accept-key decision; the derived hooks replace it.
  virtual win32::LRESULT callback(int code, win32::WPARAM wp, win32::LPARAM lp);
  win32::LRESULT pass(int code, win32::WPARAM wp, win32::LPARAM lp) const;
  bool held(int vk) const;
  // True when any of Shift, Ctrl, Alt and the Windows keys is down.
  bool modifier_held() const;
  // Notes that the system called the keyboard procedure (for the watchdog):
  // the tick of the call, which comes after the system took the event.
  void seen(const win32::KEYINFO& info);
  // The mouse procedure: notes the tick likewise and passes the event on.
  win32::LRESULT mouse_callback(int code, win32::WPARAM wp, win32::LPARAM lp);
  // Queues an event stamped with the time now and wakes the owner; false
  // when the ring was full and the event was dropped.
  bool post(KeyEvent event);
  // The same into room held earlier (EventRing::hold); never dropped.
  void post_held(KeyEvent event);

  std::shared_ptr<win32::Api> api;
  EventRing events;
  std::shared_ptr<Waker> waker;  // set before the thread starts; may be none
  Published<PublishedArming> armed;
  std::atomic<std::uint64_t> disarmed{0};  // generation the hook consumed
  std::uint64_t generation = 0;            // UI thread only
  std::atomic<bool> enabled{false};
  std::atomic<int> accept_mode{0};  // index into the accept-mode names
  std::atomic<bool> choice_made{false};
  BlockedKeys blocked;

  // Health: when the procedures last ran and how often the hooks were reinstalled.
  std::atomic<std::uint64_t> calls{0};
  std::atomic<win32::DWORD> last_seen{0};
  std::atomic<win32::DWORD> last_mouse{0};
  std::atomic<int> reinstalls{0};
  std::atomic<bool> reinstall_pending{false};

  // Start-up hand-shake and shut-down (never touched by the procedure).
  std::mutex mutex;
  std::condition_variable signal;
  bool ready = false;
  bool finished = false;
  bool abandoned = false;
  std::atomic<win32::DWORD> thread_id{0};
  std::atomic<win32::HHOOK> handle{nullptr};
  // The low-level mouse hook beside it, which only tells the watchdog that
  // input was the mouse's; none when it could not be installed.
  std::atomic<win32::HHOOK> mouse_handle{nullptr};
};

bool is_key_down(win32::WPARAM wp);
bool is_key_up(win32::WPARAM wp);

}  // namespace velmora::inline_assist
