#pragma once
// The two searches behind autocomplete_local::lookup. They trust their
// arguments (the entry checks them) and keep no state.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cipher/connection.h"
#include "foundation/json.h"

namespace velmora::autocomplete_local {

// Display text of a term for "ko", "en" or "both"; original when both names are empty.
std::string render(std::string_view ko, std::string_view en, std::string_view original,
                   std::string_view language);

// The category label of a pharmacy kind; KeyError naming an unknown kind.
std::string category(std::string_view kind);

// Up to take ranked clinical terms with an alias beginning with the query.
std::vector<Json> clinical(secure_cipher::Connection& db, std::string_view query,
                           std::string_view specialty, std::string_view language, int take);

// Up to take ranked pharmacy rows (practice abbreviations, general search, or
// common clinical terms for mode "common" and as the fallback of mode "all").
std::vector<Json> pharmacy(secure_cipher::Connection& db, std::string_view query,
                           std::string_view language, std::string_view mode, int take);

// Helpers shared by the two searches.
// U+10FFFF: a prefix P matches the half-open range [P, P + prefix_end()).
const std::string& prefix_end();
std::string without_spaces(std::string_view normalized_text);
Json to_json(const secure_cipher::Value& value);
std::string text_or_empty(const secure_cipher::Value& value);

}  // namespace velmora::autocomplete_local
