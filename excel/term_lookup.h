#pragma once
// Autocomplete candidates from the role's switched-on term lists: entries
// whose search key begins with the normalised query.
#include <string_view>
#include <vector>

#include "foundation/json.h"

namespace velmora::excel_terms {

// Candidates {"display", "source", "priority_term", "category"} in key order,
// each display once, at most limit. Reads the settings' "role" (default
// "physician") and "excluded". Fails with the store's errors; a damaged list
// fails with KeyError or TypeError.
std::vector<Json> lookup(std::string_view query, const Json& settings, int limit = 10);

// Makes lookup the priority list's Excel provider; called once at start.
void install_provider();

}  // namespace velmora::excel_terms
