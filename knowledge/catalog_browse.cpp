/*
 * Computes the row range of a page for lists held in memory, and fetches catalogue pages through
 * the shared client, whose replies go through page_result before they are returned.
 */
#include "knowledge/catalog_browse.h"

#include <algorithm>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/knowledge_client_shared.h"

namespace velmora::catalog_browse {

// With 250 rows of 100, pages is 3, a request for page 7 becomes page 2, and start to end is 201
// to 250. An empty list still has one page, with start and end 0. page_size must be above zero,
// since it divides.
Json bounds(const Json& page_value, std::int64_t total, std::int64_t page_size) {
  if (!json::is_integer(page_value) ||
      (page_value.is_number_integer() && !page_value.is_number_unsigned() &&
       page_value.get<std::int64_t>() < 0))
    throw ValueError("쪽 번호를 확인해 주세요.");
  std::int64_t pages = std::max<std::int64_t>(1, (total + page_size - 1) / page_size);
  // Unsigned values are compared before narrowing, so one beyond the signed range becomes the last
  // page and not a negative number.
  std::int64_t page = page_value.is_number_unsigned()
                          ? std::int64_t(std::min<std::uint64_t>(page_value.get<std::uint64_t>(),
                                                                 std::uint64_t(pages - 1)))
                          : std::min(page_value.get<std::int64_t>(), pages - 1);
  std::int64_t start = total != 0 ? page * page_size + 1 : 0;
  std::int64_t end = std::min((page + 1) * page_size, total);
  return Json{{"page", page},           {"pages", pages}, {"total", total},
              {"page_size", page_size}, {"start", start}, {"end", end}};
}

Json terms(std::int64_t page, const std::string& language) {
  Json data = knowledge_client::client()->call("catalog-terms",
                                               Json{{"page", page}, {"language", language}});
  return knowledge_client::page_result(data);
}

Json products(std::int64_t page, bool active_only) {
  Json data = knowledge_client::client()->call("catalog-products",
                                               Json{{"page", page}, {"active_only", active_only}});
  return knowledge_client::page_result(data);
}

}  // namespace velmora::catalog_browse
