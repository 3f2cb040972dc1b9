// The compound document writer of the test workbooks: 512-byte sectors, a
// mini stream for streams under 4096 bytes, all in one FAT of at most 109
// sectors (about 7 MB, enough for every test and bench workbook).
#include <stdexcept>

#include "tests/excel/xls_builder.h"

namespace velmora::testing {
namespace {

constexpr std::uint32_t SECTOR = 512;
constexpr std::uint32_t MINI = 64;
constexpr std::uint32_t CUTOFF = 4096;
// These three values are table entries, not sector numbers: the end of a chain, an unused sector,
// and a sector that holds the FAT itself.
constexpr std::uint32_t END = 0xFFFFFFFE;
constexpr std::uint32_t FREE = 0xFFFFFFFF;
constexpr std::uint32_t FAT_SECTOR = 0xFFFFFFFD;

// Rounds up: 4097 bytes in 512-byte sectors give 9, and zero bytes give 0.
std::uint32_t sectors_for(std::size_t bytes, std::uint32_t size) {
  return static_cast<std::uint32_t>((bytes + size - 1) / size);
}

// Appends a chain of count entries starting at first; returns first.
std::uint32_t chain(std::vector<std::uint32_t>& table, std::uint32_t count) {
  // With 5 entries in the table and a count of 3, this appends 6, 7 and END and returns 5. An
  // empty chain appends nothing and starts at END.
  std::uint32_t first = count ? static_cast<std::uint32_t>(table.size()) : END;
  for (std::uint32_t i = 0; i < count; ++i)
    table.push_back(i + 1 < count ? first + i + 1 : END);
  return first;
}

// The outer remainder makes an already aligned string grow by nothing instead of a whole sector.
void pad(std::string& bytes, std::uint32_t size) {
  bytes.append((size - bytes.size() % size) % size, '\0');
}

// Builds one directory entry of exactly 128 bytes, four to a sector. The name field is 64 bytes
// including its terminator, so names must be ASCII of at most 31 characters. The left link is
// always free, so siblings form a plain list through their right links.
std::string entry(const std::string& name, std::uint8_t type, std::uint32_t right,
                  std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  std::string out;
  for (char c : name)
    out += le16(static_cast<unsigned char>(c));
  out += le16(0);
  out.resize(64, '\0');
  out += le16((name.size() + 1) * 2) + std::string(1, static_cast<char>(type)) + std::string(1, 1);
  out += le32(FREE) + le32(right) + le32(child) + std::string(36, '\0');
  return out + le32(start) + le32(size) + le32(0);
}

}  // namespace

std::string ole2_bytes(const std::vector<std::pair<std::string, std::string>>& streams,
                       Ole2Fault fault) {
  // An entry's index in fat is its sector number, so each chain added to fat must be matched by
  // the same number of padded sectors appended to big, in the same order. starts runs parallel to
  // streams.
  std::vector<std::uint32_t> fat, mini_fat, starts;
  std::string big, mini;
  for (const auto& [name, data] : streams) {
    if (data.size() < CUTOFF) {
      starts.push_back(chain(mini_fat, sectors_for(data.size(), MINI)));
      mini += data;
      pad(mini, MINI);
    } else {
      starts.push_back(chain(fat, sectors_for(data.size(), SECTOR)));
      big += data;
      pad(big, SECTOR);
    }
  }
  // The first stream's chain, broken after its first sector on request.
  std::vector<std::uint32_t>& broken = streams[0].second.size() < CUTOFF ? mini_fat : fat;
  // The first sector names itself as its successor. The other fault's number lies far beyond the
  // 13952 entries that 109 FAT sectors can hold.
  if (fault == Ole2Fault::fat_loop) broken.at(starts[0]) = starts[0];
  if (fault == Ole2Fault::sector_out_of_range) broken.at(starts[0]) = 0x00FFFFF0;

  std::uint32_t mini_start = chain(fat, sectors_for(mini.size(), SECTOR));
  big += mini;
  pad(big, SECTOR);
  std::string mini_table;
  for (std::uint32_t next : mini_fat)
    mini_table += le32(next);
  pad(mini_table, SECTOR);
  std::uint32_t mini_fat_sectors = sectors_for(mini_table.size(), SECTOR);
  std::uint32_t mini_fat_start = chain(fat, mini_fat_sectors);
  big += mini_table;

  // The root entry's start and size describe the mini stream, and its child is entry 1, the first
  // stream. Stream i is entry i + 1, so its right sibling is i + 2.
  std::string directory = entry("Root Entry", 5, FREE, 1, mini_start, mini.size());
  for (std::size_t i = 0; i < streams.size(); ++i)
    directory += entry(streams[i].first, 2, i + 1 < streams.size() ? i + 2 : FREE, FREE, starts[i],
                       static_cast<std::uint32_t>(streams[i].second.size()));
  pad(directory, SECTOR);
  std::uint32_t directory_start = chain(fat, sectors_for(directory.size(), SECTOR));
  big += directory;

  // The FAT also lists its own sectors, so the count is raised until it covers both. 128 data
  // sectors do not fit one FAT sector of 128 entries, because the table then needs 129, so two are
  // used.
  std::uint32_t fat_sectors = 0;
  while (fat_sectors * (SECTOR / 4) < fat.size() + fat_sectors)
    ++fat_sectors;
  if (fat_sectors > 109) throw std::length_error("test compound document too large");
  // Taken before the FAT's own entries are added: the table is written after everything in big, so
  // its first sector number is the number of sectors so far.
  std::uint32_t fat_start = static_cast<std::uint32_t>(fat.size());
  for (std::uint32_t i = 0; i < fat_sectors; ++i)
    fat.push_back(FAT_SECTOR);
  fat.resize(fat_sectors * (SECTOR / 4), FREE);

  std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header += std::string(16, '\0') + le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6);
  header += std::string(10, '\0') + le32(fat_sectors) + le32(directory_start) + le32(0);
  header += le32(CUTOFF) + le32(mini_fat_sectors ? mini_fat_start : END) + le32(mini_fat_sectors);
  header += le32(END) + le32(0);
  // The 109 slots bring the header to exactly 512 bytes, which puts sector n at offset 512 * (n +
  // 1).
  for (std::uint32_t i = 0; i < 109; ++i)
    header += le32(i < fat_sectors ? fat_start + i : FREE);
  std::string out = header + big;
  for (std::uint32_t next : fat)
    out += le32(next);
  return out;
}

}  // namespace velmora::testing
