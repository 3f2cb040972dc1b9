#pragma once
// The one gate every showcase catalog passes: the built-in catalog, the
// development examples and every synced release. The first fault refuses the
// whole catalog with one sentence; drafts are the only rows left out.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/json.h"
#include "showcase/product_showcase_constants.h"
#include "showcase/product_showcase_fields.h"
#include "showcase/showcase_product.h"

namespace velmora {

struct ShowcaseCompany {
  std::string id;
  std::string name;
  std::string kind;
  std::string description;
};

// A link to an official online shop.
struct ShowcaseStore {
  std::string name;
  std::string description;
  std::string url;
  std::string audience;
  std::string verified;
};

// Move-only: _ordered and _by_code point at the rows of products.
struct ShowcaseCatalog {
  ShowcaseCatalog() = default;
  ShowcaseCatalog(ShowcaseCatalog&&) = default;
  ShowcaseCatalog& operator=(ShowcaseCatalog&&) = default;
  ShowcaseCatalog(const ShowcaseCatalog&) = delete;
  ShowcaseCatalog& operator=(const ShowcaseCatalog&) = delete;

  // A company by id, or nullptr.
  const ShowcaseCompany* company(std::string_view id) const;

  int schema = 1;
  bool demo = false;
  std::string updated;
  std::vector<std::string> allowed_hosts;
  // In file order; company() finds one by id.
  std::vector<ShowcaseCompany> companies;
  // The published products in file order.
  std::vector<ShowcaseProduct> products;
  std::vector<ShowcaseStore> stores;
  // The same rows sorted by manufacturer name, name and id (code-point order).
  std::vector<const ShowcaseProduct*> _ordered;
  // Medicine item code -> the rows that carry it, in file order.
  std::unordered_map<std::string, std::vector<const ShowcaseProduct*>> _by_code;
  // Company id -> its place in companies, filled by the gate.
  std::unordered_map<std::string, std::size_t> _company_index;
};

namespace product_showcase {

struct ValidateOptions {
  // A development example is expected; the file's own demo must agree.
  bool demo = false;
  // The folder holding the catalog's product-images/; rows then record it.
  std::optional<std::filesystem::path> assets = std::nullopt;
  // Photos are downloaded one by one and described by digest and size.
  bool remote_images = false;
};

ShowcaseCatalog validate(const Json& data, const ValidateOptions& options = {});

// This module's reader of unsigned catalog files: at most limit + 1 bytes are
// read; UTF-16/32 and a UTF-8 byte-order mark are recognised and a repeated
// member keeps its last value. Any JSON value is returned unchecked.
Json read_json(const std::filesystem::path& path, std::size_t limit = MAX_BYTES);

// A catalog file through the gate, read as a stream (read_catalog) so a large
// catalog never sits in memory as text and document at once; a development
// example only in development mode, refused before the file is opened.
ShowcaseCatalog load(const std::filesystem::path& path = catalog_file(), bool demo = false);

struct Filters {
  std::string section = "supplies";
  // The user's working role, matched against each product's audience.
  std::string role = "pharmacist";
  std::string query = {};
  // A category label or a medicine group.
  std::string category = {};
  std::string manufacturer = {};
  // Only these ids when given, also when empty.
  std::optional<std::set<std::string>> saved = std::nullopt;
  // "YYYY-MM-DD"; empty: today's local date.
  std::string today = {};
  std::string classification = {};
  std::string form = {};
};

// Today's local date, "YYYY-MM-DD": what find() judges expiry by when the
// filters give no date.
std::string local_date();

// The rows that pass the filters: an item code known to the catalog gives
// only its rows (sorted by manufacturer name, name and id); any other query
// walks the catalog's sorted view. The query predicate runs last.
std::vector<const ShowcaseProduct*> find(const ShowcaseCatalog& catalog,
                                         const Filters& filters = {});

// Stores a JSON value as an indented file in one step (see atomic_write).
void atomic_json(const std::filesystem::path& path, const Json& value);

// Copies the built-in catalog's photos below destination, with their times
// and permissions (a publishing routine; the program never calls it).
void copy_product_images(const std::filesystem::path& destination);

}  // namespace product_showcase
}  // namespace velmora
