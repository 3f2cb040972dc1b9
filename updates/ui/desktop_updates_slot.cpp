/*
 * Hands one task's outcome across threads under a mutex: the first put() stores the pair and the
 * first take() after it moves it out.
 */
#include "updates/ui/desktop_updates_slot.h"

namespace velmora::desktop_updates {

void TaskSlot::put(std::any result, std::exception_ptr error) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (complete_) return;
  result_ = std::move(result);
  error_ = std::move(error);
  complete_ = true;
}

std::optional<std::pair<std::any, std::exception_ptr>> TaskSlot::take() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Not finished and already taken look the same to the caller.
  if (!complete_ || taken_) return std::nullopt;
  taken_ = true;
  return std::make_pair(std::move(result_), std::move(error_));
}

}  // namespace velmora::desktop_updates
