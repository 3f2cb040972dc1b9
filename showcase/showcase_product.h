#pragma once
// The validated catalog's rows, shared by the catalog gate, the medicine
// search and the pages. Rows are complete before anyone else sees them;
// readers only read them. Their texts are ShowcaseText: a catalog holds up
// to 100,000 rows, and texts that repeat from row to row are shared.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "showcase/showcase_text.h"

namespace velmora {

// The medicine facts of a row of the medicines section. A supplies row
// carries the empty record: every text empty, no groups, no form.
struct ShowcaseMedicine {
  ShowcaseText item_code;
  ShowcaseText ingredient;
  ShowcaseText strength;
  ShowcaseText form_text;
  ShowcaseText route;
  ShowcaseText class_code;
  ShowcaseText class_name;
  ShowcaseText storage;
  ShowcaseText standard_code;
  ShowcaseText origin;
  std::vector<std::string> groups;
  ShowcaseText form;
  ShowcaseText product_type;
};

// A downloaded photo's signed description.
struct ShowcaseImageEntry {
  std::string sha256;
  std::int64_t size = 0;
  bool operator==(const ShowcaseImageEntry&) const = default;
};

// The members the product filter reads of every row come first, so a row
// costs the search one cache line and its search text.
struct alignas(64) ShowcaseProduct {
  // Search keys, computed once when the catalog is validated.
  ShowcaseText _search;
  ShowcaseText _initials;
  ShowcaseText section;
  ShowcaseText audience;
  ShowcaseText expires;
  ShowcaseText category;
  ShowcaseText manufacturer;
  ShowcaseText classification;
  ShowcaseText id;
  ShowcaseText name;
  ShowcaseText supplier;
  ShowcaseText manufacturer_name;
  ShowcaseText supplier_name;
  bool sponsored = false;
  // A development catalog's rows.
  bool demo = false;
  ShowcaseText sponsor;
  ShowcaseText summary;
  ShowcaseText specification;
  ShowcaseText pack;
  ShowcaseText verified;
  // The accepted links; empty in a development catalog.
  ShowcaseText url;
  ShowcaseText source_url;
  ShowcaseText image;
  ShowcaseText price_text;
  ShowcaseMedicine medicine;
  // Only when photos are downloaded and the row has one.
  std::optional<ShowcaseImageEntry> _image_entry;
  // Only when the catalog's photos lie in a folder of its own.
  std::optional<ShowcaseText> _assets;
};

}  // namespace velmora
