#pragma once
// The server term search: pages of route "terms" one after another within
// 2.5 seconds, rows checked, repeats and excluded words dropped.
#include <functional>

#include "foundation/json.h"

namespace velmora::knowledge_client {

// Up to limit TermSuggestion records. ValueError "짧은 검색어 한 개를 입력하세요."
// for an unusable query; KnowledgeError for a failed request or a bad page.
// Runs whatever term lookup is in place at the moment of the call.
Json lookup(const Json& query, const Json& preferences, int limit = 10);

// The term lookup that lookup() runs. The self-check puts a guard in its place
// while it proves that the local lookups never reach the service.
using LookupFunction = std::function<Json(const Json& query, const Json& preferences, int limit)>;
// Puts replacement in place (none: the service's own) and returns the one
// that was there, so the caller can put it back.
LookupFunction replace_lookup(LookupFunction replacement);

// Test seam: the monotonic clock (seconds) of the time budget; none: the real one.
void set_lookup_clock_for_testing(std::function<double()> clock);

}  // namespace velmora::knowledge_client
