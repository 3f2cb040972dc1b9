#pragma once
// Small workbooks made in the tests from XML text: a hand-written ZIP writer
// (so sizes can lie on purpose) and the package parts of a minimal .xlsx.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct ZipMember {
  ZipMember(std::string name, std::string data, bool deflate = true,
            std::optional<std::uint32_t> declared_size = {})
      : name(std::move(name)),
        data(std::move(data)),
        deflate(deflate),
        declared_size(declared_size) {}
  std::string name;
  std::string data;
  bool deflate;
  // The uncompressed size written into both headers; the true size when empty.
  std::optional<std::uint32_t> declared_size;
};

std::string zip_bytes(const std::vector<ZipMember>& members);

struct SheetPart {
  SheetPart(std::string name, std::string xml, std::string target = "",
            std::string target_mode = "")
      : name(std::move(name)),
        xml(std::move(xml)),
        target(std::move(target)),
        target_mode(std::move(target_mode)) {}
  std::string name;
  std::string xml;     // the whole worksheet document
  std::string target;  // relationship target; "worksheets/sheetN.xml" when empty
  std::string target_mode;
};

// The members of a package with these sheets and, when given, shared strings.
std::vector<ZipMember> xlsx_members(const std::vector<SheetPart>& sheets,
                                    const std::optional<std::string>& shared_strings = {});
std::string xlsx_bytes(const std::vector<SheetPart>& sheets,
                       const std::optional<std::string>& shared_strings = {});

// A worksheet document: body inside sheetData, extra after it.
std::string worksheet(const std::string& body, const std::string& extra = "");
// A row element numbered r holding inline-string cells from column A.
std::string text_row(int r, const std::vector<std::string>& texts);
// The column letters of a position from 0.
std::string column_name(int position);
// A one-sheet workbook of inline-string rows (the first is the header row).
std::string table_xlsx(const std::vector<std::vector<std::string>>& rows,
                       const std::string& sheet_name = "Sheet1");

}  // namespace velmora::testing
