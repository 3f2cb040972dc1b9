#pragma once
// Reading the one sheet of a workbook that holds a term list: its rows of cell
// values and which cells hold formulas, within the import's limits.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::excel_terms {

inline constexpr std::uintmax_t MAX_FILE_BYTES = 10485760;
inline constexpr int MAX_ROWS = 10000;
inline constexpr int MAX_COLUMNS = 20;
inline constexpr std::string_view SHEET_NAME = "등록용어";

// Text, a number, or an integer (legacy workbooks' booleans and error codes).
// An empty cell is empty text.
using CellValue = std::variant<std::string, double, long long>;
using Row = std::vector<CellValue>;

struct Workbook {
  // Position i is sheet row i + 1; position 0 is the header row.
  std::vector<Row> rows;
  // (row position, column position) of every formula cell, both from 0.
  std::set<std::pair<int, int>> formulas;
};

// The workbook file at path: at most MAX_FILE_BYTES + 1 bytes are read from the
// opened file. ValueError with the import's sentences; other failures (the
// file system, a damaged package) pass through as ValueError or OsError.
Workbook read_rows(const std::filesystem::path& path);

// The same for a file's bytes already in memory; name gives the extension.
Workbook read_workbook(std::string_view bytes, const std::string& name);

// The package (.xlsx) path alone, for bytes in memory.
Workbook read_xlsx(std::string_view bytes);

// The legacy (.xls) path alone, for bytes in memory.
Workbook read_xls(std::string_view bytes);

// The legacy reader's version text: it is this program's own, so it carries
// the program's version.
std::string xls_reader_version();

}  // namespace velmora::excel_terms
