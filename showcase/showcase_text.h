#pragma once
// The text of a catalog row: one pointer to an immutable, shared block (or
// none for the empty text). A catalog of 100,000 rows holds some forty texts
// a row; as std::string each costs 32 bytes in the row plus its own block,
// and texts that repeat (dates, kinds, makers, forms) are stored once per
// row. Copies share the block, so a copied row stays valid after its catalog
// is gone, and the counts are atomic, so rows may be read on any thread.
// While an Arena is alive on a thread, the small texts made there are laid
// side by side in large chunks, counted per chunk: a catalog's four million
// texts then cost a few hundred allocations instead of one each.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

class ShowcaseText {
 public:
  class Arena;

  ShowcaseText() noexcept = default;
  ShowcaseText(std::string_view text);
  ShowcaseText(const std::string& text) : ShowcaseText(std::string_view(text)) {}
  ShowcaseText(const char* text) : ShowcaseText(std::string_view(text)) {}
  ShowcaseText(const ShowcaseText& other) noexcept : block_(other.block_) {
    if (block_) block_->chunk()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  ShowcaseText(ShowcaseText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  ShowcaseText& operator=(const ShowcaseText& other) noexcept {
    ShowcaseText copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  ShowcaseText& operator=(ShowcaseText&& other) noexcept {
    ShowcaseText taken(std::move(other));
    std::swap(block_, taken.block_);
    return *this;
  }
  ~ShowcaseText() { release(); }

  const char* data() const noexcept { return block_ ? block_->text() : ""; }
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return block_ ? block_->size : 0; }
  bool empty() const noexcept { return block_ == nullptr; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  // A copy, where a reader wants a std::string.
  operator std::string() const { return str(); }
  std::string str() const { return std::string(view()); }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }
  std::size_t find(std::string_view part, std::size_t from = 0) const noexcept {
    return view().find(part, from);
  }
  std::string substr(std::size_t from, std::size_t count = std::string::npos) const {
    return std::string(view().substr(from, count));
  }

  friend bool operator==(const ShowcaseText& a, const ShowcaseText& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const ShowcaseText& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend bool operator==(const ShowcaseText& a, const std::string& b) noexcept {
    return a.view() == std::string_view(b);
  }
  friend bool operator==(const ShowcaseText& a, const char* b) noexcept {
    return a.view() == std::string_view(b);
  }
  // Joined as std::string joins.
  friend std::string operator+(const ShowcaseText& a, const ShowcaseText& b) {
    return a.str().append(b.view());
  }
  friend std::string operator+(const ShowcaseText& a, const std::string& b) {
    return a.str().append(b);
  }
  friend std::string operator+(const std::string& a, const ShowcaseText& b) {
    return std::string(a).append(b.view());
  }
  friend std::string operator+(const ShowcaseText& a, const char* b) { return a.str().append(b); }
  friend std::string operator+(const char* a, const ShowcaseText& b) {
    return std::string(a).append(b.view());
  }
  // By code point, as std::string compares UTF-8.
  friend std::strong_ordering operator<=>(const ShowcaseText& a, const ShowcaseText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const ShowcaseText& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend std::strong_ordering operator<=>(const ShowcaseText& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const ShowcaseText& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }

 private:
  // The texts of a chunk (one, or an arena's many) and the arena itself
  // hold it; the last one frees it.
  struct alignas(8) Chunk {
    std::atomic<std::uint32_t> refs;
  };
  struct Block {
    std::uint32_t size;
    // From the chunk's start to this block.
    std::uint32_t offset;
    char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
    Chunk* chunk() noexcept {
      return reinterpret_cast<Chunk*>(reinterpret_cast<char*>(this) - offset);
    }
  };
  static void drop(Chunk* chunk) noexcept;
  void release() noexcept;

  Block* block_ = nullptr;
};

// Texts made on this thread while it lives share its chunks. Arenas nest;
// the innermost serves. A chunk outlives its arena for as long as any of its
// texts does.
class ShowcaseText::Arena {
 public:
  Arena() noexcept;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

 private:
  friend class ShowcaseText;
  // A block for size bytes of text in this arena's chunk, or nullptr for a
  // text too large to share one.
  Block* place(std::size_t size);

  Chunk* chunk_ = nullptr;
  std::size_t used_ = 0;
  Arena* previous_;
};

std::ostream& operator<<(std::ostream& out, const ShowcaseText& text);

}  // namespace velmora
