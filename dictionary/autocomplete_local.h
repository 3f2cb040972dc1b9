#pragma once
// The single entry to the local dictionary: checks the query and settings,
// runs the clinical or pharmacy search on the calling thread's connection,
// drops excluded words and repeated displays, and caches results (128 entries).
#include <cstddef>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace velmora::autocomplete_local {

// A suggestion row: a JSON object with "display" and the members its source
// sets (id, korean, english, source, code, version, pharmacy, category,
// priority_term, personal, shortcut); members that do not apply are absent.
using Candidate = Json;

// Dictionary failures, for callers that report the dictionary as failed.
using DatabaseError = velmora::DatabaseError;

// At most limit rows, best first; fresh copies the caller owns. ValueError
// "자동완성 검색어를 확인하세요." (query over 100 characters or with a control
// character, limit outside 1..20), "자동완성 설정을 확인하세요." (role, language,
// specialty or pharmacy mode), the excluded-words error, the errors of
// autocomplete_store::connection and DatabaseError pass out.
std::vector<Candidate> lookup(std::string_view query, const Json& settings, int limit = 10);

// Opens the calling thread's connection and runs one pharmacist lookup.
void warm_up();

// Test seams: how many results the cache holds, and emptying it.
std::size_t cached_results_for_testing();
void clear_cache_for_testing();

}  // namespace velmora::autocomplete_local
