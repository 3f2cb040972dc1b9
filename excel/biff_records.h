#pragma once
// The BIFF records of a legacy workbook stream. A record's CONTINUE records
// are joined to it (their starts kept, since strings split there carry a
// fresh flags byte), and every length is checked against the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::excel_terms {

inline constexpr std::uint16_t BIFF_BOF = 0x0809;
inline constexpr std::uint16_t BIFF_EOF = 0x000A;
inline constexpr std::uint16_t BIFF_CONTINUE = 0x003C;

// ValueError naming a damaged workbook stream.
[[noreturn]] void biff_damaged(const std::string& detail);

struct BiffRecord {
  std::uint16_t type = 0;
  std::string_view data;
  // Offsets in data where a joined CONTINUE record's data begins.
  std::vector<std::size_t> breaks;

  // Little-endian fields; ValueError when the record is too short for them.
  std::uint8_t u8(std::size_t at) const;
  std::uint16_t u16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;
  double f64(std::size_t at) const;
  void need(std::size_t at, std::size_t count) const;
};

class BiffCursor {
 public:
  BiffCursor(std::string_view stream, std::size_t offset);
  // The next record, false at the end of the stream. ValueError when a
  // record claims more bytes than the stream holds.
  bool next(BiffRecord& record);

 private:
  std::string_view stream_;
  std::size_t position_;
  std::string joined_;
};

}  // namespace velmora::excel_terms
