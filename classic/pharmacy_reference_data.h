#pragma once
// What the classic pharmacy reference page asks of the knowledge service and
// how it reads the replies: the three requests, the coverage line, the rows
// of a search, the detail text and the item page link.
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velmora::pharmacy_reference {

// One request each on the shared client; KnowledgeError on failure.
Json coverage();
Json find_products(const std::string& query);
Json detail(const Json& ident);

// The two lines under the heading, from the coverage record's builtAt.
std::string coverage_text(const Json& record);

struct ListedRow {
  std::string id;
  std::string name;
  std::string supplier;
  std::string status;
  std::string category;
};

// The rows of a search reply (a list, or a page record with "rows"): each
// row with a text id once, in the order received; a repeated id, a row that
// is no record or has no text id is skipped. ValueError when the reply holds
// no list of rows.
std::vector<ListedRow> listed_rows(const Json& reply);

// The detail reply as readable text: a text as it is, a product record as
// its fields and sections, line by line.
std::string detail_text(const Json& reply);

// The item page of the national drug database for `ident`, built by the
// pharmacy's product-URL rule and passed by the official-address check;
// nothing when either refuses.
std::optional<std::string> item_link(const std::string& ident);

std::string search_status(std::size_t count);

}  // namespace velmora::pharmacy_reference
