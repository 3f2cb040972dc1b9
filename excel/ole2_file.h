#pragma once
// A compound document (OLE2) held in memory: the container of legacy .xls
// workbooks. Every sector chain is walked at most once per sector, every
// sector index is checked against the file, and no stream is larger than the
// file, so a damaged or hostile file is refused quickly in bounded memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::excel_terms {

class Ole2File {
 public:
  // ValueError when bytes are no compound document or its tables are damaged.
  explicit Ole2File(std::string_view bytes);

  // The whole content of the stream of that name directly below the root
  // storage (names compare without regard to ASCII case), or nothing.
  // ValueError when its chain loops or leaves the file.
  std::optional<std::string> stream(std::string_view name) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  std::string_view sector(std::uint32_t index) const;
  std::string big_chain(std::uint32_t start, std::uint64_t limit) const;
  std::string mini_chain(std::uint32_t start, std::uint64_t limit) const;
  void read_fat();
  void read_directory();

  std::string_view bytes_;
  std::uint32_t sector_size_ = 512;
  std::uint32_t mini_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint32_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

}  // namespace velmora::excel_terms
