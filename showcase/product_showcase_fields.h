#pragma once
// The five checks every value entering the showcase passes. text, identifier
// and calendar_date refuse with a ValueError carrying the user's sentence;
// host_name and safe_url answer "no" so that their callers choose the sentence.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "foundation/json.h"

namespace velmora::product_showcase {

// The value trimmed of white space; lengths count code points and the line
// feed is the only control or format character allowed.
std::string text(const Json& value, std::size_t maximum = 300, bool optional = false);
// "[a-z0-9][a-z0-9-]{0,79}", returned unchanged.
std::string identifier(const Json& value);
// A public DNS name in lower case: no address literal, no reserved suffix.
bool host_name(const Json& value);
// The value unchanged when it is an https link on one of hosts (exact
// membership), else the empty text; never fails.
using HostSet = std::unordered_set<std::string>;
std::string safe_url(const Json& value, const HostSet& hosts);
// "YYYY-MM-DD" naming a real day, returned as text (ten-character dates
// order as the days they name).
std::string calendar_date(const Json& value);

}  // namespace velmora::product_showcase
