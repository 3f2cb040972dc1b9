#pragma once
// The one gate every showcase catalog passes: the built-in catalog, the
// development examples and every synced release. The first fault refuses the
// whole catalog with one sentence; drafts are the only rows left out.
#include <filesystem>
#include <optional>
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

}  // namespace product_showcase
}  // namespace velmora
