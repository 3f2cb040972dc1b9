// The legacy path of the reader: the workbook stream of the compound
// document, sheet choice, limits, and the formula scan of the raw records.
#include <optional>

#include "excel/ole2_file.h"
#include "excel/workbook.h"
#include "excel/xls_book.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"

namespace velmora::excel_terms {
namespace {

std::uint16_t u16_at(std::string_view data, std::size_t at) {
  auto b = reinterpret_cast<const unsigned char*>(data.data()) + at;
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

// FORMULA records of the target-th worksheet substream. Deliberately plain:
// a record's data is cut short at the end of the stream, nothing else is
// checked, and the walk only moves forward.
std::set<std::pair<int, int>> formula_cells(std::string_view stream, int target) {
  std::set<std::pair<int, int>> cells;
  int worksheet = -1;
  std::size_t position = 0;
  while (position + 4 <= stream.size()) {
    std::uint16_t type = u16_at(stream, position);
    std::size_t length = u16_at(stream, position + 2);
    std::string_view data = stream.substr(position + 4, length);
    position += 4 + length;
    if (type == BIFF_BOF && data.size() >= 4 && u16_at(data, 2) == 0x0010) ++worksheet;
    if (type == 0x0006 && worksheet == target && data.size() >= 4)
      cells.emplace(u16_at(data, 0), u16_at(data, 2));
  }
  return cells;
}

}  // namespace

Workbook read_xls(std::string_view bytes) {
  Ole2File document(bytes);
  std::optional<std::string> stream = document.stream("Workbook");
  if (!stream || stream->empty()) stream = document.stream("Book");
  if (!stream || stream->empty()) throw ValueError("엑셀 파일에서 통합 문서를 찾을 수 없습니다.");

  XlsBook book(*stream);
  const auto& sheets = book.sheets();
  if (sheets.empty()) throw ValueError("엑셀 파일에 워크시트가 없습니다.");
  std::size_t chosen = 0;
  bool named = false;
  for (std::size_t i = 0; i < sheets.size() && !named; ++i)
    if (sheets[i].name == SHEET_NAME) {
      chosen = i;
      named = true;
    }
  if (!named && sheets.size() > 1)
    throw ValueError("여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");

  XlsSheet sheet = book.sheet(chosen);
  if (sheet.merged) throw ValueError("등록 시트의 셀 병합을 해제하고 작성하세요.");
  if (sheet.rows > MAX_ROWS + 1 || sheet.columns > MAX_COLUMNS)
    throw ValueError("최대 10000행·20열까지 등록할 수 있습니다.");
  Workbook workbook;
  workbook.formulas = formula_cells(*stream, static_cast<int>(chosen));
  workbook.rows = std::move(sheet.values);
  return workbook;
}

std::string xls_reader_version() {
  return "velmora-xls " + std::string(release_info::VERSION);
}

}  // namespace velmora::excel_terms
