// The import preview and its row checks over any rows a workbook reader can
// give, then the registration of every row of the report and a lookup in the
// stored list. Rows are written as text: lines are rows, tabs separate cells;
// a cell "=..." is a formula cell holding the rest, "#..." a number and "%..."
// an integer. Cell texts are well-formed UTF-8, as both readers return them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "excel/preview.h"
#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "fuzz/scratch.h"

namespace {

using namespace velmora;
using namespace velmora::excel_terms;

CellValue cell(std::string_view text, bool& formula) {
  formula = text.starts_with('=');
  if (formula) return std::string(text.substr(1));
  if (text.starts_with('#') || text.starts_with('%')) {
    std::string digits(text.substr(1));
    char* end = nullptr;
    if (text[0] == '#') {
      double number = std::strtod(digits.c_str(), &end);
      if (end && *end == '\0' && !digits.empty()) return number;
    } else {
      long long number = std::strtoll(digits.c_str(), &end, 10);
      if (end && *end == '\0' && !digits.empty()) return number;
    }
  }
  return std::string(text);
}

Workbook decode(std::string_view text) {
  Workbook book;
  std::size_t start = 0;
  while (start <= text.size() && book.rows.size() <= static_cast<std::size_t>(MAX_ROWS)) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    Row row;
    std::size_t from = 0;
    while (from <= line.size() && row.size() < static_cast<std::size_t>(MAX_COLUMNS)) {
      std::size_t tab = std::min(line.find('\t', from), line.size());
      bool formula = false;
      row.push_back(cell(line.substr(from, tab - from), formula));
      if (formula)
        book.formulas.insert(
            {static_cast<int>(book.rows.size()), static_cast<int>(row.size() - 1)});
      from = tab + 1;
    }
    book.rows.push_back(std::move(row));
    start = end + 1;
  }
  return book;
}

const std::filesystem::path& workbook_file() {
  static const std::filesystem::path path = [] {
    std::filesystem::path file = fuzzing::scratch() / "처방목록.xlsx";
    std::ofstream(file, std::ios::binary) << "workbook bytes";
    set_base_folder(fuzzing::scratch());
    return file;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!text::valid_utf8(text)) return 0;
  const std::filesystem::path& file = workbook_file();
  std::filesystem::remove(location("physician"));
  Workbook book = decode(text);
  Json report;
  try {
    report = preview_rows(book, file);
  } catch (const ValueError&) {
    return 0;
  }
  // Each entry stands for one data row, once; the registrable ones are chosen.
  std::set<long long> rows, chosen;
  for (const Json& entry : report["entries"]) {
    long long row = entry["row"].get<long long>();
    if (row < 2 || row > static_cast<long long>(book.rows.size()) || !rows.insert(row).second)
      __builtin_trap();
    if (registrable(entry)) chosen.insert(row);
  }
  try {
    register_list("physician", report, chosen, "목록");
  } catch (const ValueError&) {
    if (!chosen.empty()) __builtin_trap();
    return 0;
  }
  // What was registered reads back whole and serves lookups.
  Json stored = load("physician");
  if (stored["lists"].size() != 1 || stored["lists"][0]["entries"].size() != chosen.size())
    __builtin_trap();
  lookup("타", Json{{"excluded", Json::array()}}, 10);
  return 0;
}
