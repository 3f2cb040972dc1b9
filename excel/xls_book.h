#pragma once
// The legacy workbook stream read like a spreadsheet: its worksheets in
// stream order, and one sheet's merged-cell ranges, row and column counts and
// cell values. Values are kept only within the import's limits, so a sheet
// that claims 65536 rows costs no more memory than one within them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excel/biff_text.h"
#include "excel/workbook.h"

namespace velmora::excel_terms {

struct XlsSheetInfo {
  std::string name;
  std::uint32_t offset = 0;  // of the sheet's BOF record in the stream
};

struct XlsSheet {
  bool merged = false;
  int rows = 0;     // highest row with a cell + 1
  int columns = 0;  // highest column with a cell + 1
  // rows × columns values (empty text where no cell stands) when the sheet
  // is within MAX_ROWS + 1 rows and MAX_COLUMNS columns; otherwise partial.
  std::vector<Row> values;
};

class XlsBook {
 public:
  // Reads the workbook globals. ValueError for a damaged or encrypted stream
  // or a BIFF version other than 5 or 8.
  explicit XlsBook(std::string_view stream);

  // Worksheets only (no chart, macro or module sheets), in stream order.
  const std::vector<XlsSheetInfo>& sheets() const { return sheets_; }
  XlsSheet sheet(std::size_t position) const;

 private:
  std::string text_at(const BiffRecord& record, std::size_t& pos, int length_bytes) const;

  std::string_view stream_;
  bool biff8_ = false;
  CodepageText codepage_;
  std::vector<std::string> shared_;
  std::vector<XlsSheetInfo> sheets_;
};

}  // namespace velmora::excel_terms
