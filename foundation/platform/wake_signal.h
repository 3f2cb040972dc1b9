#pragma once
// A signal another thread raises to wake an event loop: a handle the loop
// watches for reading. Raising is one system call: it never allocates,
// blocks or takes a lock, so a keyboard-hook procedure may raise it.
#include <cstdint>

namespace velmora::platform {

class WakeSignal {
 public:
  // OsError when the system has no handle left.
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Any thread. The handle reads as ready until clear().
  void raise() noexcept;
  // The watching loop's thread: takes every raise so far.
  void clear() noexcept;
  // What a socket notifier watches for reading.
  std::intptr_t handle() const noexcept { return handle_; }

 private:
  std::intptr_t handle_ = -1;
  // The end raise() writes to, where the system needs a second one.
  [[maybe_unused]] std::intptr_t writer_ = -1;
};

}  // namespace velmora::platform
