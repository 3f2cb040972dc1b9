#pragma once
// Page arithmetic for lists in memory, and the service's full catalogues.
#include <cstdint>
#include <string>

#include "foundation/json.h"

namespace velmora::catalog_browse {

inline constexpr std::int64_t PAGE_SIZE = 100;

// {page, pages, total, page_size, start, end}; a page past the end becomes the
// last page. ValueError "쪽 번호를 확인해 주세요." unless page is an integer >= 0
// (never a boolean, never 1.0).
Json bounds(const Json& page, std::int64_t total, std::int64_t page_size = PAGE_SIZE);

// One checked page of "catalog-terms" / "catalog-products" through the shared client.
Json terms(std::int64_t page = 0, const std::string& language = "ko");
Json products(std::int64_t page = 0, bool active_only = false);

}  // namespace velmora::catalog_browse
