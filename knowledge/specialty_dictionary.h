#pragma once
// The physician's entry to the server term search.
#include <string>

#include "foundation/json.h"

namespace velmora::specialty_dictionary {

// The result of knowledge_client::lookup with the physician role. ValueError
// "약품 자료는 약사용에서 검색하세요." for any domain but "clinical".
// excluded: a list, or null for none.
Json search(const Json& query, const std::string& specialty, int limit = 10,
            const std::string& domain = "clinical", const std::string& language = "ko",
            const Json& excluded = nullptr);

}  // namespace velmora::specialty_dictionary
