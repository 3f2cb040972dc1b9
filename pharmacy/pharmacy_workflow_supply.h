#pragma once
// Supply notices (stops and shortages) from the knowledge service, optionally
// narrowed to the pharmacist's watch words.
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::pharmacy_workflow {

// The official list page of supply notices.
extern const std::string_view SUPPLY_SOURCE;

// Limits of the watch-word walk: the page cap of the term search and a time
// budget, so a reply claiming endless pages cannot hold a worker.
inline constexpr int SUPPLY_WALK_PAGES = 51;
inline constexpr double SUPPLY_WALK_SECONDS = 10.0;
// Shown with a watch-word result that a limit cut short.
inline constexpr std::string_view SUPPLY_WALK_STOPPED =
    "공급 소식 검색을 도중에 멈춰 일부 결과만 표시합니다. 검색어를 좁혀 다시 찾아 주세요.";

// Without watch words (null): one checked page of route "supply". With a list
// of watch words: the notices that mention one, newest first, 100 a page,
// with "count"; a walk that a limit stopped also carries "incomplete" (true)
// and "message" (SUPPLY_WALK_STOPPED), its counts being those found so far.
// KnowledgeError for a failed request; ValueError for a bad
// page; KeyError / TypeError / ValueError for a notice that cannot be filtered
// or ordered.
Json supply_notices(const std::string& query = "", const std::string& kind = "전체",
                    const Json& watchwords = nullptr, const Json& page = nullptr);

// A short search text for a product name: the name trimmed, without a final
// bracketed note unless that note holds a strength; at most 100 characters.
std::string supply_product_query(std::string_view name);

// Test seam: the monotonic clock (seconds) of the walk budget; none: the real one.
void set_supply_clock_for_testing(double (*clock)());

}  // namespace velmora::pharmacy_workflow
