// The package path of the reader: sheet choice, relationship, shared strings
// and the sheet part.
#include "excel/workbook.h"
#include "excel/xlsx_parts.h"
#include "excel/xlsx_sheet.h"
#include "excel/xlsx_zip.h"
#include "foundation/errors.h"

namespace velmora::excel_terms {

// The reads share the package's one unpacked budget, so a large shared string part leaves less for
// the sheet. The parsers return owned strings, which is why the temporary buffers from read may
// end with each statement.
Workbook read_xlsx(std::string_view bytes) {
  ZipPackage package(bytes);
  std::vector<SheetEntry> sheets = parse_sheet_list(package.read("xl/workbook.xml"));
  const SheetEntry* chosen = nullptr;
  for (const SheetEntry& sheet : sheets)
    if (sheet.name == SHEET_NAME) {
      chosen = &sheet;
      break;
    }
  // A sheet with another name is accepted only when it is the sole one; a workbook listing no
  // sheets is refused by the next line too.
  if (!chosen && sheets.size() == 1) chosen = &sheets.front();
  if (!chosen) throw ValueError("여러 시트가 있으면 가져올 시트 이름을 등록용어로 지정하세요.");

  std::optional<Relationship> relationship =
      find_relationship(package.read("xl/_rels/workbook.xml.rels"), chosen->relationship);
  if (!relationship)
    throw ValueError("엑셀 파일에서 시트를 찾을 수 없습니다: " + chosen->relationship);
  if (relationship->target_mode == "External") throw ValueError("외부 시트는 지원하지 않습니다.");
  std::string path = sheet_path(relationship->target);

  SharedStrings strings;
  // Without this part the table stays empty, and a cell of type s then fails its index check.
  if (package.has("xl/sharedStrings.xml"))
    strings = parse_shared_strings(package.read("xl/sharedStrings.xml"));
  return parse_sheet(package.read(path), strings);
}

}  // namespace velmora::excel_terms
