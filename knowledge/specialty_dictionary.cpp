/*
 * Runs the term search with the role fixed to physician. Any domain but "clinical" is refused
 * before the lookup starts, and an excluded value that is not an array, null included, is passed
 * on as an empty list.
 */
#include "knowledge/specialty_dictionary.h"

#include "foundation/errors.h"
#include "knowledge/knowledge_client_lookup.h"

namespace velmora::specialty_dictionary {

Json search(const Json& query, const std::string& specialty, int limit, const std::string& domain,
            const std::string& language, const Json& excluded) {
  if (domain != "clinical") throw ValueError("약품 자료는 약사용에서 검색하세요.");
  Json preferences{{"role", "physician"},
                   {"specialty", specialty},
                   {"language", language},
                   {"excluded", excluded.is_array() ? excluded : Json::array()}};
  return knowledge_client::lookup(query, preferences, limit);
}

}  // namespace velmora::specialty_dictionary
