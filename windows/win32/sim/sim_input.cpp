// The desktop's input thread: SendInput only queues its events, as on
// Windows, and they reach the hooks, the focused field and the cursor a
// little later.
#include <chrono>
#include <thread>

#include "windows/win32/sim/state.h"

namespace win32::sim {
namespace {

// An idle input thread ends; the next SendInput starts another.
constexpr auto IDLE = std::chrono::milliseconds(200);

void input_thread(std::shared_ptr<State> state) {
  for (;;) {
    {
      std::lock_guard keyboard(state->keyboard);
      deliver_pending(state);
    }
    std::unique_lock lock(state->mutex);
    if (state->pending_input.empty() &&
        !state->input_wake.wait_for(lock, IDLE, [&] { return !state->pending_input.empty(); })) {
      state->input_thread = false;
      return;
    }
  }
}

}  // namespace

void queue_input(const std::shared_ptr<State>& state, const PendingKey& key) {
  state->pending_input.push_back(key);
  state->input_wake.notify_one();
  if (state->input_thread) return;
  state->input_thread = true;
  // It holds the desktop by itself, so it may outlive every other owner.
  std::thread(input_thread, state).detach();
}

void deliver_pending(const std::shared_ptr<State>& state) {
  for (;;) {
    PendingKey key;
    {
      std::lock_guard lock(state->mutex);
      if (state->pending_input.empty()) return;
      key = state->pending_input.front();
      state->pending_input.pop_front();
    }
    if (key.mouse)
      deliver_mouse(state, *key.mouse, key.flags);
    else
      deliver_key(state, key);
  }
}

void flush_input(const std::shared_ptr<State>& state) {
  std::lock_guard keyboard(state->keyboard);
  deliver_pending(state);
}

}  // namespace win32::sim
