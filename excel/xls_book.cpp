/*
 * Decodes the records of a legacy workbook stream into sheet names and cell values. The
 * constructor walks the global records once and keeps what the sheets need later: the text
 * encoding, the shared strings and the offset of each worksheet. sheet() then starts at one of
 * those offsets and feeds the cells it meets into a Grid, which tracks the sheet's size and stores
 * the values. The book holds only a view of the stream, so the bytes must outlive it.
 */
#include "excel/xls_book.h"

#include <algorithm>
#include <bit>

#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

constexpr std::uint16_t FILEPASS = 0x002F;
constexpr std::uint16_t CODEPAGE = 0x0042;
constexpr std::uint16_t BOUNDSHEET = 0x0085;
constexpr std::uint16_t SST = 0x00FC;
constexpr std::uint16_t FORMULA = 0x0006;
constexpr std::uint16_t STRING = 0x0207;
constexpr std::uint16_t SHRFMLA = 0x04BC;
constexpr std::uint16_t ARRAY = 0x0221;
constexpr std::uint16_t TABLE = 0x0236;
constexpr std::uint16_t BLANK = 0x0201;
constexpr std::uint16_t MULBLANK = 0x00BE;
constexpr std::uint16_t NUMBER = 0x0203;
constexpr std::uint16_t RK = 0x027E;
constexpr std::uint16_t MULRK = 0x00BD;
constexpr std::uint16_t LABEL = 0x0204;
constexpr std::uint16_t RSTRING = 0x00D6;
constexpr std::uint16_t LABELSST = 0x00FD;
constexpr std::uint16_t BOOLERR = 0x0205;
constexpr std::uint16_t MERGEDCELLS = 0x00E5;
// This and the next value are not record types: they are the kind of substream, read at offset 2
// of a BOF record.
constexpr std::uint16_t WORKBOOK_GLOBALS = 0x0005;
constexpr std::uint16_t WORKSHEET = 0x0010;

// Bit 1 chooses between a signed 30-bit integer and the upper 30 bits of a double whose other bits
// are zero; bit 0 then divides by 100. For example 4939 has both bits set: 4939 >> 2 is 1234,
// which gives 12.34.
double rk_number(std::uint32_t rk) {
  double value = (rk & 2) ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                          : std::bit_cast<double>(static_cast<std::uint64_t>(rk & ~3u) << 32);
  return (rk & 1) ? value / 100 : value;
}

// Cells of one sheet: counts over every cell, values only within the limits.
class Grid {
 public:
  // The counts grow before the limit check, so an oversized sheet is still reported with its full
  // size while its far cells take no memory.
  void put(int row, int column, CellValue value) {
    sheet.rows = std::max(sheet.rows, row + 1);
    sheet.columns = std::max(sheet.columns, column + 1);
    // Row 0 is the header, so row MAX_ROWS is still allowed and gives MAX_ROWS + 1 rows; columns
    // have no such extra.
    if (row > MAX_ROWS || column >= MAX_COLUMNS) return;
    if (sheet.values.size() <= static_cast<std::size_t>(row)) sheet.values.resize(row + 1);
    // A row is made whole at its first cell (empty text everywhere) and cut
    // to the sheet's width at the end: one fill per row, not one per cell.
    Row& cells = sheet.values[row];
    if (cells.empty()) cells.resize(MAX_COLUMNS);
    cells[column] = std::move(value);
  }
  // Makes the values a full rectangle: a lone cell at row 2, column 4 gives 3 rows of 5 values.
  // Beyond the limits they stay partial. The sheet is moved out, so the grid is spent afterwards.
  XlsSheet finish() {
    if (sheet.rows <= MAX_ROWS + 1 && sheet.columns <= MAX_COLUMNS) {
      sheet.values.resize(sheet.rows);
      for (Row& cells : sheet.values)
        cells.resize(sheet.columns, std::string());
    }
    return std::move(sheet);
  }
  XlsSheet sheet;
};

// MULRK and MULBLANK: first column at 2, last column in the final two bytes,
// item_bytes per cell between them.
int multiple_count(const BiffRecord& record, std::size_t item_bytes) {
  std::size_t size = record.data.size();
  // The lower bound is tested first because size - 6 is unsigned and would wrap.
  if (size < 6 || (size - 6) % item_bytes != 0)
    biff_damaged("여러 셀 레코드의 길이가 맞지 않습니다");
  int first = record.u16(2), last = record.u16(size - 2);
  int count = static_cast<int>((size - 6) / item_bytes);
  if (last - first + 1 != count) biff_damaged("여러 셀 레코드의 열 범위가 맞지 않습니다");
  return count;
}

}  // namespace

XlsBook::XlsBook(std::string_view stream) : stream_(stream) {
  BiffCursor cursor(stream, 0);
  BiffRecord record;
  if (!cursor.next(record) || record.type != BIFF_BOF)
    biff_damaged("통합 문서의 시작 레코드가 없습니다");
  std::uint16_t version = record.u16(0);
  if (version != 0x0500 && version != 0x0600)
    throw ValueError(
        "이 형식의 .xls 파일은 읽을 수 없습니다. 엑셀에서 .xlsx로 저장한 뒤 등록하세요.");
  if (record.u16(2) != WORKBOOK_GLOBALS) biff_damaged("통합 문서의 시작 레코드가 없습니다");
  // Must be known before the loop, since text_at() chooses the decoder for sheet names by it.
  biff8_ = version == 0x0600;
  while (cursor.next(record) && record.type != BIFF_EOF) {
    if (record.type == FILEPASS) throw ValueError("암호가 걸린 엑셀 파일은 읽을 수 없습니다.");
    if (record.type == CODEPAGE && !biff8_) codepage_.set_codepage(record.u16(0));
    if (record.type == BOUNDSHEET) {
      // The name follows the 4-byte offset and two single bytes, the second of which is the sheet
      // type; only type 0, a worksheet, is kept.
      std::size_t pos = 6;
      XlsSheetInfo info{text_at(record, pos, 1), record.u32(0)};
      if (record.u8(5) == 0) sheets_.push_back(std::move(info));
    }
    if (record.type == SST && biff8_) {
      std::uint32_t count = record.u32(4);
      // The count comes from the file, so the reservation is capped by the record's size: a claim
      // of four billion strings in 3000 bytes reserves 1000.
      shared_.reserve(std::min<std::size_t>(count, record.data.size() / 3));
      std::size_t pos = 8;
      for (std::uint32_t i = 0; i < count; ++i)
        shared_.push_back(read_unicode_text(record, pos, 2));
    }
  }
  // read_xls() passes a position in this list to formula_cells(), which counts worksheets in
  // stream order, so both must number the sheets alike.
  std::stable_sort(
      sheets_.begin(), sheets_.end(),
      [](const XlsSheetInfo& a, const XlsSheetInfo& b) { return a.offset < b.offset; });
}

std::string XlsBook::text_at(const BiffRecord& record, std::size_t& pos, int length_bytes) const {
  return biff8_ ? read_unicode_text(record, pos, length_bytes)
                : codepage_.read(record, pos, length_bytes);
}

// Reads from the sheet's BOF to its matching EOF. A position outside sheets() throws
// std::out_of_range.
XlsSheet XlsBook::sheet(std::size_t position) const {
  BiffCursor cursor(stream_, sheets_.at(position).offset);
  BiffRecord record;
  if (!cursor.next(record) || record.type != BIFF_BOF || record.u16(2) != WORKSHEET)
    biff_damaged("시트의 시작 레코드가 없습니다");
  Grid grid;
  int nested = 0;  // BOF..EOF of an embedded chart inside the sheet
  bool string_pending = false;
  int pending_row = 0, pending_column = 0;
  while (cursor.next(record)) {
    if (record.type == BIFF_BOF) ++nested;
    // An embedded chart's BOF raises nested to 1 and its EOF brings it back to 0 without ending
    // the loop; only an EOF met at 0 closes the sheet.
    if (record.type == BIFF_EOF && nested-- == 0) break;
    if (nested > 0) continue;
    // A formula's text result follows in a STRING record, after any of its
    // shared, array or table formula records.
    if (string_pending && record.type != SHRFMLA && record.type != ARRAY && record.type != TABLE) {
      // The wait ends at the first other record, so a later stray STRING cannot overwrite the
      // cell. A record that is not STRING goes on to the switch as usual.
      string_pending = false;
      if (record.type == STRING) {
        std::size_t pos = 0;
        grid.put(pending_row, pending_column, text_at(record, pos, 2));
        continue;
      }
    }
    switch (record.type) {
      case NUMBER:
        grid.put(record.u16(0), record.u16(2), record.f64(6));
        break;
      case RK:
        grid.put(record.u16(0), record.u16(2), rk_number(record.u32(6)));
        break;
      case MULRK: {
        int count = multiple_count(record, 6);
        for (int i = 0; i < count; ++i)
          grid.put(record.u16(0), record.u16(2) + i, rk_number(record.u32(6 + 6 * i)));
        break;
      }
      case LABELSST: {
        std::uint32_t index = record.u32(6);
        // The index comes from the file and must be checked before it is used on the vector.
        if (index >= shared_.size())
          throw ValueError("공유 문자열 번호가 올바르지 않습니다: " + std::to_string(index));
        grid.put(record.u16(0), record.u16(2), shared_[index]);
        break;
      }
      case LABEL:
      case RSTRING: {
        std::size_t pos = 6;
        grid.put(record.u16(0), record.u16(2), text_at(record, pos, 2));
        break;
      }
      case BOOLERR:
        record.need(6, 2);
        grid.put(record.u16(0), record.u16(2), static_cast<long long>(record.u8(6)));
        break;
      case BLANK:
        // A blank cell is stored too, so formatted but empty cells count towards the sheet's rows
        // and columns.
        grid.put(record.u16(0), record.u16(2), std::string());
        break;
      case MULBLANK: {
        int count = multiple_count(record, 2);
        for (int i = 0; i < count; ++i)
          grid.put(record.u16(0), record.u16(2) + i, std::string());
        break;
      }
      case FORMULA: {
        int row = record.u16(0), column = record.u16(2);
        record.need(6, 8);
        // A last word of 0xFFFF means the result is not a number. Byte 6 then tells the kind: 0 is
        // text, 1 a boolean and 2 an error code, the last two with their value in byte 8.
        if (record.u16(12) != 0xFFFF) {
          grid.put(row, column, record.f64(6));
        } else if (record.u8(6) == 1 || record.u8(6) == 2) {
          grid.put(row, column, static_cast<long long>(record.u8(8)));
        } else {
          // Put at once, so the cell exists even if no STRING record follows.
          grid.put(row, column, std::string());
          string_pending = record.u8(6) == 0;
          pending_row = row;
          pending_column = column;
        }
        break;
      }
      case MERGEDCELLS:
        record.need(2, 8 * static_cast<std::size_t>(record.u16(0)));
        // One range is enough: read_xls() refuses a sheet with merged cells.
        if (record.u16(0) > 0) grid.sheet.merged = true;
        break;
      default:
        break;
    }
  }
  return grid.finish();
}

}  // namespace velmora::excel_terms
