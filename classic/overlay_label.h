#pragma once
// The text of one row of the classic candidate overlay.
#include <string>

#include "foundation/json.h"

namespace velmora::inline_assist {

// The display cut to 85 code points (300 on pharmacy rows) with "…" when
// cut; a personal phrase is led by its shortcut and " → ", any other row by
// its category and " · ".
std::string candidate_label(const Json& row);

}  // namespace velmora::inline_assist
