/*
 * Checks the type or key before touching a JSON value, so bad outside data raises TypeError or
 * KeyError, which feed and read_cached catch. The accessors return references into their arguments
 * and copy nothing, so the value must outlive the result.
 */
#include "news/medical_news_json.h"

#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::medical_news::detail {

const Json& member(const Json& object, std::string_view key) {
  if (!object.is_object()) throw TypeError("expected a JSON object for '" + std::string(key) + "'");
  auto it = object.find(std::string(key));
  if (it == object.end()) throw KeyError("'" + std::string(key) + "'");
  return *it;
}

const Json& member_or(const Json& object, std::string_view key, const Json& fallback) {
  if (!object.is_object()) throw TypeError("expected a JSON object for '" + std::string(key) + "'");
  auto it = object.find(std::string(key));
  // The fallback also comes back by reference, so a temporary must not be kept beyond the full
  // expression.
  return it == object.end() ? fallback : *it;
}

const std::string& text_of(const Json& value) {
  if (!value.is_string()) throw TypeError("expected text, found " + std::string(value.type_name()));
  return value.get_ref<const std::string&>();
}

bool same_value(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of a in b proves that the key sets match.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      auto it = b.find(key);
      if (it == b.end() || !same_value(value, *it)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  if (a.is_boolean() != b.is_boolean()) return false;
  return a == b;
}

bool valid_cursor(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return text::length(text) <= 2048;
}

}  // namespace velmora::medical_news::detail
