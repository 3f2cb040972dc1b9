// The candidate-source setting: needed by settings validation, so it lives in
// the small library without the database or the list file.
#include "dictionary/priority_terms.h"

#include "foundation/errors.h"

namespace velmora::priority_terms {

const std::array<SourceChoice, 3> SOURCE_CHOICES = {{
    {"기본 단어 + 내 엑셀", "both"},
    {"기본 단어만", "builtin"},
    {"내 엑셀만", "excel"},
}};

std::string source_mode(const Json& settings) {
  Json value = "both";
  if (settings.is_object()) {
    auto found = settings.find("autocomplete_source");
    if (found != settings.end()) value = *found;
  }
  if (value.is_string()) {
    const std::string& mode = value.get_ref<const std::string&>();
    for (const SourceChoice& choice : SOURCE_CHOICES)
      if (choice.value == mode) return mode;
  }
  throw ValueError("자동완성에 사용할 자료를 선택하세요.");
}

}  // namespace velmora::priority_terms
