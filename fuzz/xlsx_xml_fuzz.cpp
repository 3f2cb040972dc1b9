// The XML parts of a workbook package fed directly, past the ZIP container
// whose checksums would refuse nearly every mutated package. The first byte
// chooses the part: the sheet list, the relationships with the sheet path they
// lead to, the shared strings, or the sheet itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "excel/workbook.h"
#include "excel/xlsx_parts.h"
#include "excel/xlsx_sheet.h"
#include "foundation/errors.h"

namespace {

using namespace velmora::excel_terms;

const SharedStrings& two_strings() {
  static const SharedStrings table = parse_shared_strings(
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
      "main\"><si><t>단어</t></si><si><t>타이레놀</t></si></sst>");
  return table;
}

// A sheet path is a plain path inside the package's xl/ folder.
void check_path(const std::string& path) {
  if (!path.starts_with("xl/")) __builtin_trap();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = std::min(path.find('/', start), path.size());
    std::string_view part = std::string_view(path).substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") __builtin_trap();
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0:
        parse_sheet_list(document);
        break;
      case 1:
        if (auto found = find_relationship(document, "rId1")) check_path(sheet_path(found->target));
        break;
      case 2: {
        SharedStrings table = parse_shared_strings(document);
        std::size_t total = 0;
        for (std::size_t i = 0; i < table.size(); ++i)
          total += table.at(i).size();
        if (total != table.text.size()) __builtin_trap();
        break;
      }
      case 3: {
        Workbook book = parse_sheet(document, two_strings());
        if (book.rows.size() > static_cast<std::size_t>(MAX_ROWS) + 1) __builtin_trap();
        for (const Row& row : book.rows)
          if (row.size() > static_cast<std::size_t>(MAX_COLUMNS)) __builtin_trap();
        for (const auto& [row, column] : book.formulas)
          if (row < 0 || row > MAX_ROWS || column < 0 || column >= MAX_COLUMNS) __builtin_trap();
        break;
      }
      default:
        check_path(sheet_path(std::string(document)));
    }
  } catch (const velmora::ValueError&) {
  }
  return 0;
}
