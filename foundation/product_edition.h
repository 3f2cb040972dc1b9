#pragma once
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::product_edition {

// "physician", "pharmacist", or empty for an edition with both roles. All three
// are constant-initialised, safe to read during static initialisation.
extern const std::string_view PINNED_ROLE;
extern const std::string_view ROLE;
// "의사 자동완성", "약사 자동완성" or "벨모라".
extern const std::string_view NAME;

// The role this edition forces; computed from a role text so other editions can be tested.
std::string name_for(std::string_view role);

// A shallow copy of settings with "role" set to ROLE (kept in place, or added
// last); settings itself when ROLE is empty. The argument is never changed.
Json constrain(const Json& settings);
Json constrain(const Json& settings, std::string_view role);

}  // namespace velmora::product_edition
