/*
 * Reads a workbook stream record by record and decodes little-endian fields from each.
 * BiffCursor::next() fills a BiffRecord, and its readers check their range through need() before
 * touching a byte. The record's data views either the stream or the cursor's own buffer, so it
 * must be used before the next call to next().
 */
#include "excel/biff_records.h"

#include <bit>
#include <cstdio>

#include "foundation/errors.h"

namespace velmora::excel_terms {

void biff_damaged(const std::string& detail) {
  throw ValueError("엑셀 파일이 손상되었습니다: " + detail);
}

void BiffRecord::need(std::size_t at, std::size_t count) const {
  // Written as a subtraction because at + count could wrap. With 10 bytes, reading 4 at offset 8
  // fails, as 4 exceeds the remaining 2.
  if (at <= data.size() && count <= data.size() - at) return;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", type);
  biff_damaged(std::string("레코드 0x") + hex + "가 너무 짧습니다");
}

std::uint8_t BiffRecord::u8(std::size_t at) const {
  need(at, 1);
  return static_cast<std::uint8_t>(data[at]);
}

std::uint16_t BiffRecord::u16(std::size_t at) const {
  need(at, 2);
  auto b = reinterpret_cast<const unsigned char*>(data.data()) + at;
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t BiffRecord::u32(std::size_t at) const {
  return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
}

double BiffRecord::f64(std::size_t at) const {
  std::uint64_t bits = u32(at) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
  return std::bit_cast<double>(bits);
}

BiffCursor::BiffCursor(std::string_view stream, std::size_t offset)
    : stream_(stream), position_(offset) {}

bool BiffCursor::next(BiffRecord& record) {
  // A record's header; its length is checked only when the record is taken,
  // so bytes after a sheet's last record are never judged.
  auto peek = [this](std::uint16_t& type, std::uint16_t& length) {
    // Fewer than four bytes left means the end of the stream, not damage.
    if (position_ > stream_.size() || stream_.size() - position_ < 4) return false;
    auto b = reinterpret_cast<const unsigned char*>(stream_.data()) + position_;
    type = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    length = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    return true;
  };
  auto take = [this](std::uint16_t length) {
    if (stream_.size() - position_ - 4 < length) biff_damaged("레코드가 스트림 끝을 넘습니다");
    std::string_view data = stream_.substr(position_ + 4, length);
    position_ += 4 + length;
    return data;
  };
  std::uint16_t type = 0, length = 0;
  if (!peek(type, length)) return false;
  record.type = type;
  record.breaks.clear();
  record.data = take(length);
  // Join the CONTINUE records that follow; a record's size is bounded by the stream.
  std::uint16_t next_type = 0, next_length = 0;
  bool joined = false;
  while (type != BIFF_CONTINUE && peek(next_type, next_length) && next_type == BIFF_CONTINUE) {
    // Only a continued record is copied; a plain one keeps viewing the stream.
    if (!joined) joined_.assign(record.data);
    joined = true;
    // The start is noted before appending: 10 bytes joined by 6 more give a break at 10 and 16
    // bytes of data.
    record.breaks.push_back(joined_.size());
    joined_.append(take(next_length));
  }
  // The view is set after the last append, since each append may move the buffer.
  if (joined) record.data = joined_;
  return true;
}

}  // namespace velmora::excel_terms
