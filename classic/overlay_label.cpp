/*
 * Turns one candidate's JSON row into the text the overlay shows, treating a missing or wrongly
 * typed flag, shortcut or category as false or empty.
 */
#include "classic/overlay_label.h"

#include "engine/inline_assist.h"
#include "foundation/text.h"

namespace velmora::inline_assist {
namespace {

bool flag(const Json& row, const char* key) {
  auto found = row.find(key);
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

std::string member(const Json& row, const char* key) {
  auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string candidate_label(const Json& row) {
  const std::size_t limit = flag(row, "pharmacy") ? 300 : 85;
  const std::string display = display_of(row);
  std::string body = text::cut(display, limit);
  // With the limit of 85, a text of 85 stays whole, while one of 86 keeps 85 and gains the mark.
  if (text::length(display) > limit) body += "…";
  const bool personal = flag(row, "personal");
  if (personal) body = member(row, "shortcut") + " → " + body;
  const std::string category = member(row, "category");
  // A personal phrase with a category still shows only its shortcut.
  if (!category.empty() && !personal) return category + " · " + body;
  return body;
}

}  // namespace velmora::inline_assist
