#pragma once
// A one-sheet .xlsx package of text cells, with one column filled yellow
// (the column the user writes in) and the header row in bold.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::workbook_tool {

struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;  // the first is the header row
  std::vector<double> widths;                  // column widths in characters
  int highlight = -1;                          // column position from 0, or -1
  int highlight_rows = 0;                      // rows the yellow column reaches
};

// The package's members by name, in the order they are stored.
std::vector<std::pair<std::string, std::string>> package_parts(const Sheet& sheet);

// Writes the package to path (replacing it); OsError on failure.
void write_workbook(const std::filesystem::path& path, const Sheet& sheet);

}  // namespace velmora::workbook_tool
