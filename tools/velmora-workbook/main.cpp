// velmora-workbook SOURCE.json OUT.xlsx
// The source names the sheet, its rows of texts, the column widths and the
// yellow column ("highlight" as a letter, "highlight_rows" how far it reaches).
#include <iostream>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"
#include "tools/velmora-workbook/workbook_writer.h"

using namespace velmora;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora-workbook SOURCE.json OUT.xlsx\n";
    return 2;
  }
  try {
    const Json source = json::parse(file_io::read_file(platform::to_path(argv[1])));
    workbook_tool::Sheet sheet;
    sheet.name = source.at("sheet").get<std::string>();
    for (const Json& row : source.at("rows"))
      sheet.rows.push_back(row.get<std::vector<std::string>>());
    if (source.contains("widths")) sheet.widths = source["widths"].get<std::vector<double>>();
    if (source.contains("highlight")) {
      const std::string letter = source["highlight"].get<std::string>();
      if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z')
        throw ValueError("highlight must be one column letter");
      sheet.highlight = letter[0] - 'A';
      sheet.highlight_rows = source.value("highlight_rows", 0);
    }
    workbook_tool::write_workbook(platform::to_path(argv[2]), sheet);
  } catch (const std::exception& e) {
    std::cerr << "velmora-workbook: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
