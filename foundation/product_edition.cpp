/*
 * Fixes the edition's role and display name at compile time and puts that role into settings
 * records.
 */
#include "foundation/product_edition.h"

namespace velmora::product_edition {
namespace {

// Being constexpr, one mapping serves both NAME at compile time and name_for at run time. Any
// other role, the empty one included, gets the last name.
constexpr std::string_view name_of(std::string_view role) {
  if (role == "physician") return "의사 자동완성";
  if (role == "pharmacist") return "약사 자동완성";
  return "벨모라";
}

}  // namespace

constinit const std::string_view PINNED_ROLE = VELMORA_ROLE;
constinit const std::string_view ROLE = VELMORA_ROLE;
constinit const std::string_view NAME = name_of(VELMORA_ROLE);

std::string name_for(std::string_view role) {
  return std::string(name_of(role));
}

Json constrain(const Json& settings, std::string_view role) {
  if (role.empty()) return settings;
  Json copy = settings;
  copy["role"] = std::string(role);  // an existing member keeps its place; a new one goes last
  return copy;
}

Json constrain(const Json& settings) {
  return constrain(settings, ROLE);
}

}  // namespace velmora::product_edition
