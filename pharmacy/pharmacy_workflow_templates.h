#pragma once
// Ready-made pharmacist sentences from which the user makes personal phrases.
// Blanks are bracketed labels, as in the personal phrases; "[약품명]" is
// replaced by a product's name when a template is prepared for one.
#include <array>
#include <string_view>

namespace velmora::pharmacy_workflow {

struct Template {
  std::string_view shortcut;  // suggested shortcut
  std::string_view title;     // name in the phrase page's list of examples
  std::string_view body;
};

// Fixed order: the phrase page and the self-check address templates by position.
extern const std::array<Template, 7> TEMPLATES;

}  // namespace velmora::pharmacy_workflow
