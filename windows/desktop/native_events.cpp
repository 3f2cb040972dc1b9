/*
 * A mutex-guarded FIFO queue: push appends at the back and pop moves the oldest record out, so
 * records leave in arrival order.
 */
#include "windows/desktop/native_events.h"

#include <algorithm>
#include <utility>

namespace velmora::desktop_win32 {

void NativeEvents::push(NativeEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

std::optional<NativeEvent> NativeEvents::pop() {
  std::lock_guard lock(mutex_);
  // Emptiness is tested under the same lock as the removal, so front never runs on an empty deque.
  if (events_.empty()) return std::nullopt;
  NativeEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

void NativeEvents::remove_hotkeys() {
  std::lock_guard lock(mutex_);
  std::erase_if(events_, [](const NativeEvent& event) {
    return !std::holds_alternative<SettingsEvent>(event);
  });
}

void NativeEvents::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool NativeEvents::empty() const {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

}  // namespace velmora::desktop_win32
