/*
 * Serves the time from the steady clock or from a hand-set value, as one atomic flag decides.
 */
#include "engine/clock.h"

#include <atomic>
#include <chrono>

namespace velmora::inline_assist {
namespace {

std::atomic<bool> manual{false};
std::atomic<double> manual_now{0.0};

}  // namespace

double monotonic() {
  if (manual.load(std::memory_order_acquire)) return manual_now.load(std::memory_order_acquire);
  // steady_clock counts from system start on the systems we run on.
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

void set_manual_clock(double seconds) {
  // The value goes in before the flag, so a reader that sees the flag cannot read an older time.
  manual_now.store(seconds, std::memory_order_release);
  manual.store(true, std::memory_order_release);
}

void advance_manual_clock(double seconds) {
  double now = manual_now.load();
  // A failed exchange reloads now, so concurrent advances add up.
  while (!manual_now.compare_exchange_weak(now, now + seconds)) {
  }
}

void use_system_clock() {
  manual.store(false, std::memory_order_release);
}

}  // namespace velmora::inline_assist
