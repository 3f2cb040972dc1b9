#pragma once
// Event-driven XML reading through expat with namespace processing. Document
// type declarations are refused outright, so no entity is ever declared or
// expanded; the whole document is parsed from memory.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::excel_terms {

inline constexpr std::string_view MAIN_NS =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view REL_NS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// An element or attribute name split into its namespace (empty when none) and local part.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  bool is(std::string_view want_ns, std::string_view want_local) const {
    // The local part differs far more often: compare it first.
    return local == want_local && ns == want_ns;
  }
};

struct XmlAttributes {
  const char** raw;
  // The value of the attribute (namespace, local), or nullptr.
  const char* find(std::string_view ns, std::string_view local) const;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // depth 0 is the root element.
  virtual void start(const XmlName& name, const XmlAttributes& attributes, int depth) = 0;
  virtual void end(int depth) = 0;
  virtual void text(std::string_view data, int depth) = 0;
};

// Parses the document named part (for messages). ValueError for malformed XML
// or any document type declaration.
void parse_xml(std::string_view document, std::string_view part, XmlHandler& handler);

}  // namespace velmora::excel_terms
