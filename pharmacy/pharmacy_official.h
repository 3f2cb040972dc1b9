#pragma once
// The collection date shown beside official drug data.
#include <string>

#include "foundation/json.h"

namespace velmora::pharmacy_official {

// A timestamp with a UTC offset becomes its date in Korean Standard Time
// (UTC+9, YYYY-MM-DD); anything else is cut to its first 10 characters, and an
// empty or false value gives "". Never fails.
std::string collected_date(const Json& value);

}  // namespace velmora::pharmacy_official
