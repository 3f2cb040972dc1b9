#pragma once
// A small record that one thread publishes and hook procedures read without
// a lock: a sequence lock over atomic words. The writer never waits; a
// reader retries while a write overlaps its read and gives up after a few
// tries rather than spin inside a hook procedure.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velmora::inline_assist {

template <typename T>
class Published {
  static_assert(std::is_trivially_copyable_v<T>, "published records are copied word by word");

 public:
  Published() { store(T{}); }

  // One writer at a time (the owner's thread).
  void store(const T& value) {
    std::array<std::uint64_t, WORDS> words{};
    std::memcpy(words.data(), &value, sizeof(T));
    const std::uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < WORDS; ++i)
      words_[i].store(words[i], std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
  }

  // Any thread. False when every try overlapped a write.
  bool load(T& out) const {
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
      const std::uint64_t before = sequence_.load(std::memory_order_acquire);
      if ((before & 1) != 0) continue;
      std::array<std::uint64_t, WORDS> words{};
      for (std::size_t i = 0; i < WORDS; ++i)
        words[i] = words_[i].load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) != before) continue;
      std::memcpy(static_cast<void*>(&out), words.data(), sizeof(T));
      return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t WORDS = (sizeof(T) + 7) / 8;
  static constexpr int MAX_ATTEMPTS = 64;

  std::atomic<std::uint64_t> sequence_{0};
  std::array<std::atomic<std::uint64_t>, WORDS> words_{};
};

}  // namespace velmora::inline_assist
