#pragma once
// Member access on outside JSON that fails with the error kinds the news
// module's callers sort failures by, never with the JSON library's own.
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::medical_news::detail {

// object[key]: TypeError when object is no object, KeyError when key is absent.
const Json& member(const Json& object, std::string_view key);
// object[key], or `fallback` when the key is absent (TypeError as above).
const Json& member_or(const Json& object, std::string_view key, const Json& fallback);
// The text of a JSON string; TypeError for any other value.
const std::string& text_of(const Json& value);
// Equal as records: objects compare by members regardless of order, numbers
// by value (7 == 7.0), and a boolean equals no number.
bool same_value(const Json& a, const Json& b);
// A page cursor: text of at most 2,048 characters without a control
// character below U+0020.
bool valid_cursor(const Json& value);

}  // namespace velmora::medical_news::detail
