#include "foundation/product_edition.h"

namespace velmora::product_edition {

const std::string PINNED_ROLE = VELMORA_ROLE;
const std::string ROLE = PINNED_ROLE;
const std::string NAME = name_for(ROLE);

std::string name_for(const std::string& role) {
  if (role == "physician") return "의사 자동완성";
  if (role == "pharmacist") return "약사 자동완성";
  return "벨모라";
}

Json constrain(const Json& settings, const std::string& role) {
  if (role.empty()) return settings;
  Json copy = settings;
  copy["role"] = role;  // an existing member keeps its place; a new one goes last
  return copy;
}

Json constrain(const Json& settings) {
  return constrain(settings, ROLE);
}

}  // namespace velmora::product_edition
