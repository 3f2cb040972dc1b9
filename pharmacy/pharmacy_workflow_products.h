#pragma once
// Drug products from the knowledge service: searches, trusted records, the
// sections of a description and the links to the national drug database.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/json.h"

namespace velmora::pharmacy_workflow {

// The national drug database's public host; every official link points there.
extern const std::string_view OFFICIAL_HOST;

extern const std::array<std::string_view, 12> SECTIONS;

struct SearchScope {
  std::string_view label;
  std::string_view scope;
};
extern const std::array<SearchScope, 3> SEARCH_SCOPES;

// One checked page (100 rows) of route "products". favorites: null, or a list
// of item ids sent as "ids" (an empty list is sent too). page: null means 0.
Json search_products(const std::string& query, bool active_only = true,
                     const Json& favorites = nullptr, const std::string& scope = "auto",
                     const Json& page = nullptr);

// The record of one product, accepted only when it is plainly the one asked
// for. ValueError "품목을 다시 선택하세요." for a bad id (no request).
Json product_record(const Json& ident, bool fresh = false);
// A freshly read copy with reference_status and reference_date. KeyError
// when record has no "id".
Json with_online_reference(const Json& record, bool force = false);

std::set<std::string> available_sections(const Json& record);
// Always throws ValueError: section texts are read page by page elsewhere.
[[noreturn]] void section_text(const Json& record, std::string_view section);

// The item page of a nine-digit id; ValueError "품목을 다시 선택하세요.".
std::string product_url(const Json& ident);
// value unchanged when it is an allowed official page; else ValueError
// "공식 원문 주소를 확인하지 못했습니다.".
const std::string& official_url(const std::string& value);

// ("server", monotonic minutes): changes once a minute.
std::pair<std::string, std::int64_t> data_generation();

}  // namespace velmora::pharmacy_workflow
