#pragma once
// The validated catalog's rows, shared by the catalog gate, the medicine
// search and the pages. Rows are complete before anyone else sees them;
// readers only read them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The medicine facts of a row of the medicines section. A supplies row
// carries the empty record: every text empty, no groups, no form.
struct ShowcaseMedicine {
  std::string item_code;
  std::string ingredient;
  std::string strength;
  std::string form_text;
  std::string route;
  std::string class_code;
  std::string class_name;
  std::string storage;
  std::string standard_code;
  std::string origin;
  std::vector<std::string> groups;
  std::string form;
  std::string product_type;
};

// A downloaded photo's signed description.
struct ShowcaseImageEntry {
  std::string sha256;
  std::int64_t size = 0;
  bool operator==(const ShowcaseImageEntry&) const = default;
};

struct ShowcaseProduct {
  std::string id;
  std::string name;
  std::string manufacturer;
  std::string supplier;
  std::string manufacturer_name;
  std::string supplier_name;
  std::string section;
  std::string category;
  std::string audience;
  std::string classification;
  bool sponsored = false;
  std::string sponsor;
  std::string summary;
  std::string specification;
  std::string pack;
  std::string verified;
  std::string expires;
  // The accepted links; empty in a development catalog.
  std::string url;
  std::string source_url;
  bool demo = false;
  std::string image;
  std::string price_text;
  ShowcaseMedicine medicine;
  // Only when photos are downloaded and the row has one.
  std::optional<ShowcaseImageEntry> _image_entry;
  // Only when the catalog's photos lie in a folder of its own.
  std::optional<std::string> _assets;
  // Search keys, computed once when the catalog is validated.
  std::string _search;
  std::string _initials;
};

}  // namespace velmora
