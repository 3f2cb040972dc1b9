#pragma once
// The chosen sheet part of a package: its rows, formula cells and merged cells.
#include <string_view>

#include "excel/workbook.h"
#include "excel/xlsx_parts.h"

namespace velmora::excel_terms {

// ValueError with the import's sentences; the first offending row or cell in
// document order decides, and merged cells anywhere outrank it.
Workbook parse_sheet(std::string_view document, const SharedStrings& strings);

// Whole-number and decimal texts of cells and row numbers, ASCII digits only.
// Nothing when the text is no such number; a whole number beyond 64 bits
// saturates.
bool parse_whole(std::string_view text, long long& out);
bool parse_decimal(std::string_view text, double& out);

}  // namespace velmora::excel_terms
