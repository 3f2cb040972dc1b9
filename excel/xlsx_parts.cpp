/*
 * Turns the small XML parts of a package into lookup data, and a relationship target into a
 * package path. Each parse function drives a private XmlHandler through parse_xml, and the handler
 * gathers its result by depth, where 1 means a child of the root. The steps chain: a SheetEntry
 * carries the id for find_relationship, whose target goes to sheet_path. SharedStrings stands
 * apart and serves cells that hold an index instead of text.
 */
#include "excel/xlsx_parts.h"

#include <vector>

#include "excel/xml_sax.h"
#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

class SheetListHandler : public XmlHandler {
 public:
  std::vector<SheetEntry> sheets;
  void start(const XmlName& name, const XmlAttributes& attributes, int depth) override {
    if (depth == 1) in_sheets_ = name.is(MAIN_NS, "sheets");
    if (depth == 2 && in_sheets_ && name.is(MAIN_NS, "sheet")) {
      const char* sheet_name = attributes.find({}, "name");
      const char* id = attributes.find(REL_NS, "id");
      // A missing attribute becomes an empty string, so the entry still counts towards the number
      // of sheets.
      sheets.push_back({sheet_name ? sheet_name : "", id ? id : ""});
    }
  }
  void end(int depth) override {
    if (depth == 1) in_sheets_ = false;
  }
  void text(std::string_view, int) override {}

 private:
  bool in_sheets_ = false;
};

class RelationshipHandler : public XmlHandler {
 public:
  // id_ is a reference: the caller's string must outlive the handler, as it does in
  // find_relationship.
  explicit RelationshipHandler(const std::string& id) : id_(id) {}
  std::optional<Relationship> found;
  void start(const XmlName&, const XmlAttributes& attributes, int depth) override {
    if (depth != 1 || found) return;
    const char* id = attributes.find({}, "Id");
    if (!id || id_ != id) return;
    const char* target = attributes.find({}, "Target");
    const char* mode = attributes.find({}, "TargetMode");
    found = Relationship{target ? target : "", mode ? mode : ""};
  }
  void end(int) override {}
  void text(std::string_view, int) override {}

 private:
  const std::string& id_;
};

class SharedStringsHandler : public XmlHandler {
 public:
  SharedStrings table;
  void start(const XmlName& name, const XmlAttributes&, int depth) override {
    if (depth == 1) in_item_ = true;
    if (in_item_ && name.is(MAIN_NS, "t"))
      t_depth_ = depth;
    else if (t_depth_ >= 0)
      t_depth_ = -1;  // only the text directly inside a t element counts
  }
  void end(int depth) override {
    if (depth == t_depth_) t_depth_ = -1;
    if (depth == 1) {
      in_item_ = false;
      // An item without text still closes an entry, so later indexes stay aligned. Items ab,
      // nothing and cde give the text abcde and ends 2, 2, 5.
      table.ends.push_back(static_cast<std::uint32_t>(table.text.size()));
    }
  }
  void text(std::string_view data, int depth) override {
    if (t_depth_ >= 0 && depth == t_depth_ + 1) table.text.append(data);
  }

 private:
  bool in_item_ = false;
  int t_depth_ = -1;
};

}  // namespace

std::vector<SheetEntry> parse_sheet_list(std::string_view document) {
  SheetListHandler handler;
  parse_xml(document, "xl/workbook.xml", handler);
  return std::move(handler.sheets);
}

std::optional<Relationship> find_relationship(std::string_view document, const std::string& id) {
  RelationshipHandler handler(id);
  parse_xml(document, "xl/_rels/workbook.xml.rels", handler);
  return handler.found;
}

// worksheets/a.xml becomes xl/worksheets/a.xml, and /xl/b/../a.xml becomes xl/a.xml. An empty
// target ends as xl without the slash and is refused.
std::string sheet_path(const std::string& target) {
  std::string path;
  if (!target.empty() && target.front() == '/')
    path = target.substr(target.find_first_not_of('/') == std::string::npos
                             ? target.size()
                             : target.find_first_not_of('/'));
  else
    path = "xl/" + target;
  // POSIX normalisation: "." and empty segments dropped, ".." takes one back.
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string segment = path.substr(start, slash - start);
    if (segment == "..") {
      // A ".." with nothing to take back is kept, so ../../xl/a.xml ends as ../xl/a.xml and fails
      // the prefix check instead of passing as xl/a.xml.
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else
        segments.push_back(segment);
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string normal;
  for (const std::string& segment : segments)
    normal += (normal.empty() ? "" : "/") + segment;
  if (!normal.starts_with("xl/")) throw ValueError("시트 경로가 올바르지 않습니다.");
  return normal;
}

// i must be below size(); end_cell checks this before the call. With ends 2, 2, 5, at(2) starts at
// 2 and takes 3 bytes.
std::string_view SharedStrings::at(std::size_t i) const {
  std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
  return std::string_view(text).substr(begin, ends[i] - begin);
}

SharedStrings parse_shared_strings(std::string_view document) {
  SharedStringsHandler handler;
  parse_xml(document, "xl/sharedStrings.xml", handler);
  return std::move(handler.table);
}

}  // namespace velmora::excel_terms
