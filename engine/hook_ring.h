#pragma once
// The fixed ring from a hook thread to the UI thread: one producer (the hook
// procedure), one consumer (the thread that drains it). Putting never blocks
// and never allocates; when the ring is full the event is dropped and
// counted, because a hook procedure must return at once. The producer can
// hold room for an event it will put later (a key swallowed now whose event
// follows at its release), so that event is never the one dropped.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace velmora::inline_assist {

template <typename T, std::size_t CAPACITY>
class HookRing {
  static_assert((CAPACITY & (CAPACITY - 1)) == 0, "a power of two");
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  // Producer. False (and counted) when the ring is full, held room included.
  bool put(const T& item) {
    if (!room()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    store(item);
    return true;
  }

  // Producer: holds room for one later put_held(); false (and counted as
  // dropped) when there is none.
  bool hold() {
    if (!room()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    ++held_;
    return true;
  }
  // Producer: puts an item into room held earlier; never fails.
  void put_held(const T& item) {
    --held_;
    store(item);
  }
  // Producer: gives back room held earlier without putting anything.
  void release_held() { --held_; }

  // Consumer.
  std::optional<T> take() {
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    T item = slots_[head & (CAPACITY - 1)];
    head_.store(head + 1, std::memory_order_release);
    return item;
  }

  bool empty() const {
    return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
  }
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  bool room() const {
    return tail_.load(std::memory_order_relaxed) + held_ - head_.load(std::memory_order_acquire) <
           CAPACITY;
  }
  void store(const T& item) {
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    slots_[tail & (CAPACITY - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
  }

  std::array<T, CAPACITY> slots_{};
  std::uint64_t held_ = 0;  // producer only
  alignas(64) std::atomic<std::uint64_t> head_{0};
  alignas(64) std::atomic<std::uint64_t> tail_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace velmora::inline_assist
