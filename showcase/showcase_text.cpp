/*
 * Builds texts as counted memory: a chunk header with the count, then blocks of size, offset,
 * characters and a closing zero. Constructing a non-empty text asks the thread's innermost arena
 * for a block and falls back to an allocation of its own. The offset leads from a block back to
 * its chunk, so releasing a text lowers the right count.
 */
#include "showcase/showcase_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace velmora {

namespace {

constexpr std::size_t kChunkBytes = 256 * 1024;
// Larger texts get a chunk of their own, so an arena wastes little at a chunk's end.
constexpr std::size_t kLargestShared = 4096;
thread_local ShowcaseText::Arena* current_arena = nullptr;

constexpr std::size_t aligned(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

ShowcaseText::ShowcaseText(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - sizeof(Chunk) - sizeof(Block) - 1)
    throw std::length_error("ShowcaseText");
  block_ = current_arena ? current_arena->place(text.size()) : nullptr;
  if (!block_) {
    void* memory = ::operator new(sizeof(Chunk) + sizeof(Block) + text.size() + 1);
    auto* chunk = new (memory) Chunk{{1}};
    block_ = new (reinterpret_cast<char*>(chunk) + sizeof(Chunk))
        Block{static_cast<std::uint32_t>(text.size()), sizeof(Chunk)};
  }
  std::memcpy(block_->text(), text.data(), text.size());
  block_->text()[text.size()] = '\0';
}

void ShowcaseText::drop(Chunk* chunk) noexcept {
  if (chunk->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    chunk->~Chunk();
    ::operator delete(chunk);
  }
}

void ShowcaseText::release() noexcept {
  if (block_) drop(block_->chunk());
  block_ = nullptr;
}

ShowcaseText::Arena::Arena() noexcept : previous_(current_arena) {
  current_arena = this;
}

ShowcaseText::Arena::~Arena() {
  // Restored without a check, so arenas on one thread must end in the reverse order of their
  // creation.
  current_arena = previous_;
  if (chunk_) drop(chunk_);
}

ShowcaseText::Block* ShowcaseText::Arena::place(std::size_t size) {
  if (size > kLargestShared) return nullptr;
  // For 5 characters: 8 + 5 + 1 = 14, rounded up to 16 so that the next Block starts aligned.
  const std::size_t needed = aligned(sizeof(Block) + size + 1, alignof(Block));
  if (!chunk_ || used_ + needed > kChunkBytes) {
    // Allocated before the old chunk is dropped, so a failed allocation leaves the arena as it
    // was.
    void* memory = ::operator new(kChunkBytes);
    // The arena's own hold; the previous chunk lives on through its texts.
    if (chunk_) drop(chunk_);
    chunk_ = new (memory) Chunk{{1}};
    used_ = aligned(sizeof(Chunk), alignof(Block));
  }
  auto* block = new (reinterpret_cast<char*>(chunk_) + used_)
      Block{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(used_)};
  used_ += needed;
  // Relaxed is enough: the arena's own hold keeps the count above zero here.
  chunk_->refs.fetch_add(1, std::memory_order_relaxed);
  return block;
}

std::ostream& operator<<(std::ostream& out, const ShowcaseText& text) {
  return out << text.view();
}

}  // namespace velmora
