#pragma once
// The checked content of a workbook before anything is stored: one entry per
// non-blank data row with its name, code, grouping, errors and warnings.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "excel/workbook.h"
#include "foundation/json.h"

namespace velmora::excel_terms {

// The hospital prescription-list titles; the first five identify the layout.
extern const std::array<std::string_view, 10> HEADERS;

inline constexpr std::string_view FORMULA_NAME = "입력될 이름의 수식을 값으로 바꿔 저장하세요";
inline constexpr std::string_view NAME_TOO_LONG = "입력될 이름은 한 줄 100자 이하여야 합니다";
inline constexpr std::string_view EMPTY_BRACKETS =
    "원문에 빈 괄호·0매가 있습니다. 그대로 등록됩니다";

// A cell value as text, stripped of white space at both ends: numbers in
// their shortest round-trip form ("12.0", "1e+16"), integers in decimal.
std::string cell_text(const CellValue& value);

// The PreviewReport {"filename", "sha256", "entries"} of the workbook at path.
// ValueError for an empty sheet, an unknown header row or a formula in it,
// besides the reader's own failures.
Json preview(const std::filesystem::path& path);

// The same over a workbook already read; path names it and gives its digest.
Json preview_rows(const Workbook& book, const std::filesystem::path& path);

}  // namespace velmora::excel_terms
