#pragma once
// The package parts before the sheet: the sheet list, the relationship of the
// chosen sheet and the shared strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::excel_terms {

struct SheetEntry {
  std::string name;
  std::string relationship;
};

struct Relationship {
  std::string target;
  std::string target_mode;
};

// The sheets/sheet elements below the root of xl/workbook.xml, in order.
std::vector<SheetEntry> parse_sheet_list(std::string_view document);

// The first child of the root whose Id is id, or nothing.
std::optional<Relationship> find_relationship(std::string_view document, const std::string& id);

// The sheet path of a relationship target; ValueError when it leaves "xl/".
std::string sheet_path(const std::string& target);

// Shared strings held in one buffer: string i is text.substr(ends[i-1], ...).
struct SharedStrings {
  std::string text;
  std::vector<std::uint32_t> ends;
  std::size_t size() const { return ends.size(); }
  std::string_view at(std::size_t i) const;
};

SharedStrings parse_shared_strings(std::string_view document);

}  // namespace velmora::excel_terms
