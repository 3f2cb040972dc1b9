#pragma once
// Small legacy workbooks made in the tests: BIFF8 records (BIFF5 on request)
// in a compound document written here, so chains and lengths can lie on purpose.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::testing {

std::string le16(unsigned value);
std::string le32(std::uint32_t value);
// One record: type, length, data.
std::string biff(std::uint16_t type, std::string_view data);

// BIFF8 cell records (row and column from 0).
std::string xls_label_sst(int row, int column, std::uint32_t index);
std::string xls_label(int row, int column, std::string_view utf8);
std::string xls_number(int row, int column, double value);
std::string xls_rk(int row, int column, int value);
std::string xls_mulrk(int row, int first_column, const std::vector<int>& values);
std::string xls_boolerr(int row, int column, int value, bool error = false);
std::string xls_blank(int row, int column);
std::string xls_mulblank(int row, int first_column, int last_column);
// A formula with a cached number, or a text result in its STRING record.
std::string xls_formula(int row, int column, double cached);
std::string xls_formula_text(int row, int column, std::string_view utf8);
std::string xls_merged(int first_row, int last_row, int first_column, int last_column);

struct XlsSheetSpec {
  std::string name;  // UTF-8 (BIFF8) or the code page's bytes (BIFF5)
  std::vector<std::string> records;
  std::uint8_t kind = 0;             // BOUNDSHEET type: 0 worksheet, 2 chart
  std::uint16_t substream = 0x0010;  // BOF type: 0x0010 worksheet, 0x0020 chart
};

struct XlsOptions {
  bool biff5 = false;  // BOF 0x0500, CODEPAGE 949, byte-string names
  std::string stream = "Workbook";
};

// The workbook stream: globals with the sheets and shared strings (split
// over CONTINUE records when long), then each sheet's substream.
std::string xls_stream(const std::vector<XlsSheetSpec>& sheets,
                       const std::vector<std::string>& shared = {}, const XlsOptions& options = {});

enum class Ole2Fault { none, fat_loop, sector_out_of_range };
// A compound document of these streams (below 4096 bytes in the mini stream);
// a fault breaks the first stream's chain after its first sector.
std::string ole2_bytes(const std::vector<std::pair<std::string, std::string>>& streams,
                       Ole2Fault fault = Ole2Fault::none);

std::string xls_bytes(const std::vector<XlsSheetSpec>& sheets,
                      const std::vector<std::string>& shared = {}, const XlsOptions& options = {});
// A one-sheet workbook of text rows from A1 as shared strings.
std::string table_xls(const std::vector<std::vector<std::string>>& rows,
                      const std::string& sheet_name = "Sheet1");

}  // namespace velmora::testing
