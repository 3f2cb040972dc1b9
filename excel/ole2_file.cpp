/*
 * Opens an OLE2 container held in memory and returns the content of its streams by name. The
 * constructor checks the header and derives the sector sizes, then loads the FAT, and only then
 * the directory, the mini stream and the mini FAT, because those are themselves read by following
 * FAT chains. After that, stream() finds an entry and picks the chain walker by its size. The
 * object keeps only a view of the bytes, so the caller's buffer must outlive it. Damage met on the
 * way ends in a ValueError through damaged().
 */
#include "excel/ole2_file.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t FREE_SECTOR = 0xFFFFFFFF;
constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFF;
constexpr std::size_t HEADER_BYTES = 512;
constexpr std::size_t HEADER_FAT_SLOTS = 109;
constexpr std::size_t ENTRY_BYTES = 128;
constexpr unsigned char MAGIC[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

[[noreturn]] void damaged(const std::string& detail) {
  throw ValueError("엑셀 파일을 열 수 없습니다: " + detail);
}

std::uint16_t u16(std::string_view data, std::size_t at) {
  auto b = reinterpret_cast<const unsigned char*>(data.data()) + at;
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// Little-endian, like u16. The high half is widened before the shift, since shifting a promoted
// int of 0x8000 or more by 16 would not fit a signed 32-bit int.
std::uint32_t u32(std::string_view data, std::size_t at) {
  return u16(data, at) | static_cast<std::uint32_t>(u16(data, at + 2)) << 16;
}

char16_t fold(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
}

bool same_name(const std::u16string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

Ole2File::Ole2File(std::string_view bytes) : bytes_(bytes) {
  if (bytes.size() < HEADER_BYTES || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
    damaged("OLE2 문서가 아닙니다");
  std::uint16_t shift = u16(bytes, 0x1E);
  std::uint16_t mini_shift = u16(bytes, 0x20);
  if (u16(bytes, 0x1C) != 0xFFFE || shift < 7 || shift > 16 || mini_shift > shift)
    damaged("OLE2 헤더가 올바르지 않습니다");
  sector_size_ = 1u << shift;
  mini_size_ = 1u << mini_shift;
  mini_cutoff_ = u32(bytes, 0x38);
  // Sector i starts at (i + 1) * size; a short last sector reads as zeros.
  if (bytes.size() > sector_size_)
    sector_count_ =
        static_cast<std::uint32_t>((bytes.size() - sector_size_ + sector_size_ - 1) / sector_size_);
  read_fat();
  read_directory();
}

// The view may be shorter than sector_size_ for the last sector, so callers fill the gap
// themselves. With 512-byte sectors a file of 1300 bytes has (788 + 511) / 512 = 2 sectors, and
// sector 1 holds the 276 bytes from 1024 on.
std::string_view Ole2File::sector(std::uint32_t index) const {
  if (index >= sector_count_) damaged("섹터 번호가 파일 범위를 벗어납니다");
  std::size_t at = (static_cast<std::size_t>(index) + 1) * sector_size_;
  return bytes_.substr(at, sector_size_);
}

void Ole2File::read_fat() {
  std::uint32_t fat_sectors = u32(bytes_, 0x2C);
  // Bounds the FAT by the file's own size before anything is reserved for it.
  if (fat_sectors > sector_count_) damaged("섹터 번호가 파일 범위를 벗어납니다");
  std::vector<std::uint32_t> where;
  for (std::size_t i = 0; i < HEADER_FAT_SLOTS && where.size() < fat_sectors; ++i)
    where.push_back(u32(bytes_, 0x4C + 4 * i));
  // The rest of the list stands in its own chain of sectors, each visited once.
  std::vector<bool> seen(sector_count_);
  std::uint32_t next = u32(bytes_, 0x44);
  // The last slot of each list sector links to the next one: of 128 slots in a 512-byte sector,
  // 127 name FAT sectors.
  const std::uint32_t per_sector = sector_size_ / 4 - 1;
  while (where.size() < fat_sectors && next != END_OF_CHAIN && next != FREE_SECTOR) {
    // sector() also proves that next is in range, so it must come before seen[next].
    std::string_view data = sector(next);
    if (seen[next]) damaged("섹터 체인이 순환합니다");
    seen[next] = true;
    for (std::uint32_t i = 0; i < per_sector && where.size() < fat_sectors; ++i)
      where.push_back(data.size() >= 4 * i + 4 ? u32(data, 4 * i) : FREE_SECTOR);
    next = data.size() >= 4 * per_sector + 4 ? u32(data, 4 * per_sector) : END_OF_CHAIN;
  }
  fat_.reserve(static_cast<std::size_t>(where.size()) * (sector_size_ / 4));
  for (std::uint32_t index : where) {
    std::string_view data = sector(index);
    for (std::size_t at = 0; at < sector_size_; at += 4)
      fat_.push_back(at + 4 <= data.size() ? u32(data, at) : FREE_SECTOR);
  }
}

// Follows the FAT from start and returns at most limit bytes. The walk stops as soon as limit is
// reached: 5000 bytes in 512-byte sectors take 10 sectors, and the 5120 bytes are cut to 5000. A
// chain that ends earlier gives a shorter result, and a limit of 0 never looks at start.
std::string Ole2File::big_chain(std::uint32_t start, std::uint64_t limit) const {
  std::string out;
  std::vector<bool> seen(sector_count_);
  for (std::uint32_t at = start; at != END_OF_CHAIN && out.size() < limit; at = fat_[at]) {
    // A link to FREE_SECTOR is caught here too, as it exceeds any sector index.
    if (at >= sector_count_ || at >= fat_.size()) damaged("섹터 번호가 파일 범위를 벗어납니다");
    if (seen[at]) damaged("섹터 체인이 순환합니다");
    seen[at] = true;
    std::string_view data = sector(at);
    out.append(data);
    // Pads a short last sector, so that later sectors and offsets stay aligned.
    out.append(sector_size_ - data.size(), '\0');
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Same walk as big_chain, but over mini_fat_ and inside mini_stream_; both must be loaded first. A
// mini sector has to lie wholly inside the mini stream, with no padding.
std::string Ole2File::mini_chain(std::uint32_t start, std::uint64_t limit) const {
  std::string out;
  std::vector<bool> seen(mini_fat_.size());
  for (std::uint32_t at = start; at != END_OF_CHAIN && out.size() < limit; at = mini_fat_[at]) {
    std::size_t offset = static_cast<std::size_t>(at) * mini_size_;
    if (at >= mini_fat_.size() || offset + mini_size_ > mini_stream_.size())
      damaged("섹터 번호가 파일 범위를 벗어납니다");
    if (seen[at]) damaged("섹터 체인이 순환합니다");
    seen[at] = true;
    out.append(mini_stream_, offset, mini_size_);
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

void Ole2File::read_directory() {
  std::string directory = big_chain(u32(bytes_, 0x30), UINT64_MAX);
  for (std::size_t at = 0; at + ENTRY_BYTES <= directory.size(); at += ENTRY_BYTES) {
    std::string_view raw(directory.data() + at, ENTRY_BYTES);
    Entry entry;
    // The stored length counts bytes and includes the terminating null, which the loop leaves out:
    // 18 bytes are 9 units, so 8 characters. The cap of 64 keeps the reads inside the name field,
    // and a length of 0 gives an empty name.
    std::size_t length = std::min<std::size_t>(u16(raw, 64), 64) / 2;
    for (std::size_t i = 0; i + 1 < length; ++i)
      entry.name.push_back(static_cast<char16_t>(u16(raw, 2 * i)));
    entry.type = static_cast<std::uint8_t>(raw[66]);
    entry.left = u32(raw, 68);
    entry.right = u32(raw, 72);
    entry.child = u32(raw, 76);
    entry.start = u32(raw, 116);
    entry.size = u32(raw, 120);
    entries_.push_back(std::move(entry));
  }
  // Entry 0 must be the root storage (type 5): its start and size locate the mini stream, and
  // stream() begins at its child.
  if (entries_.empty() || entries_[0].type != 5) damaged("OLE2 디렉터리가 올바르지 않습니다");
  const Entry& root = entries_[0];
  if (root.size > 0) mini_stream_ = big_chain(root.start, root.size);
  std::uint32_t mini_sectors = u32(bytes_, 0x40);
  if (mini_sectors > sector_count_) damaged("섹터 번호가 파일 범위를 벗어납니다");
  if (mini_sectors > 0) {
    std::string table =
        big_chain(u32(bytes_, 0x3C), static_cast<std::uint64_t>(mini_sectors) * sector_size_);
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4)
      mini_fat_.push_back(u32(table, at));
  }
}

std::optional<std::string> Ole2File::stream(std::string_view name) const {
  // The root's children form a tree through left and right siblings; each
  // entry is visited at most once, so a damaged tree cannot loop.
  std::vector<bool> seen(entries_.size());
  std::vector<std::uint32_t> pending{entries_[0].child};
  while (!pending.empty()) {
    std::uint32_t index = pending.back();
    pending.pop_back();
    if (index == NO_ENTRY || index >= entries_.size() || seen[index]) continue;
    seen[index] = true;
    const Entry& entry = entries_[index];
    // Sibling order is not relied on, so the whole tree is searched if need be. Only left and
    // right are followed, which keeps streams inside nested storages out of the search.
    if (entry.type == 2 && same_name(entry.name, name)) {
      if (entry.size == 0) return std::string();
      // The cutoff itself belongs to the big chains: with 4096, a stream of 4095 bytes is in the
      // mini stream and one of 4096 in ordinary sectors.
      if (entry.size < mini_cutoff_) return mini_chain(entry.start, entry.size);
      return big_chain(entry.start, entry.size);
    }
    pending.push_back(entry.left);
    pending.push_back(entry.right);
  }
  return std::nullopt;
}

}  // namespace velmora::excel_terms
