// The showcase catalog gate. The first byte chooses the options (development
// example, downloaded photos, a photo folder of its own); the rest is the
// catalog's JSON text. A catalog that passes must hold what the gate
// promises its readers, and every query over it must run. The same text as
// a file, and as text in memory, must get the same verdict from the streamed
// reading as from reading the whole document and then validating it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "foundation/text.h"
#include "fuzz/scratch.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_stream.h"
#include "showcase/showcase_medicines.h"

namespace {

using namespace velmora;

const std::filesystem::path& photos() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path& root = fuzzing::scratch();
    std::filesystem::create_directories(root / "product-images");
    std::ofstream(root / "product-images" / "glove.jpg") << "jpeg";
    return root;
  }();
  return folder;
}

void check(const ShowcaseCatalog& catalog, bool demo) {
  if (catalog._ordered.size() != catalog.products.size()) __builtin_trap();
  std::unordered_set<std::string> ids;
  std::size_t coded = 0;
  for (const ShowcaseProduct& row : catalog.products) {
    if (!ids.insert(row.id).second || row.demo != demo) __builtin_trap();
    if (!catalog.company(row.manufacturer) || !catalog.company(row.supplier)) __builtin_trap();
    if (demo != row.url.empty() || demo != row.source_url.empty()) __builtin_trap();
    if (row.expires < row.verified) __builtin_trap();
    if (text::length(row._initials) != text::length(showcase_medicines::fold(row.name)))
      __builtin_trap();
    if (!row.medicine.item_code.empty()) ++coded;
  }
  for (const auto& [code, rows] : catalog._by_code)
    coded -= rows.size();
  if (coded != 0) __builtin_trap();
  auto key = [](const ShowcaseProduct* r) {
    return std::tie(r->manufacturer_name, r->name, r->id);
  };
  if (!std::is_sorted(catalog._ordered.begin(), catalog._ordered.end(),
                      [&](auto* a, auto* b) { return key(a) < key(b); }))
    __builtin_trap();
  // Each row's own summary as a query: terms of every kind over every row.
  for (const ShowcaseProduct& row : catalog.products) {
    showcase_medicines::Matcher match = showcase_medicines::matcher(row.summary);
    for (const ShowcaseProduct& other : catalog.products)
      match(other);
  }
}

// The rows' ids and search texts, or the refusal.
std::string verdict(const std::filesystem::path& file,
                    const product_showcase::ValidateOptions& options, bool streamed) {
  try {
    const ShowcaseCatalog catalog =
        streamed ? product_showcase::read_catalog(file, options, 1 << 20)
                 : product_showcase::validate(product_showcase::read_json(file, 1 << 20), options);
    std::string rows = "rows:";
    for (const ShowcaseProduct& row : catalog.products)
      rows += row.id + "/" + row._search + ";";
    return rows + std::to_string(catalog.companies.size()) + "/" +
           std::to_string(catalog.stores.size());
  } catch (const ValueError& refusal) {
    return std::string("refused: ") + refusal.what();
  }
}

void compare_streamed(std::string_view text, const product_showcase::ValidateOptions& options) {
  const std::filesystem::path file = fuzzing::scratch() / "catalog.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(text.data(), std::streamsize(text.size()));
  if (verdict(file, options, true) != verdict(file, options, false)) __builtin_trap();
  // Text in memory, against the strict reader of signed files.
  auto strict = [&](bool streamed) {
    try {
      const ShowcaseCatalog catalog =
          streamed ? product_showcase::read_catalog_text(text, options)
                   : product_showcase::validate(
                         secure_crypto::read_json(text, product_showcase::MAX_BYTES), options);
      std::string rows = "rows:";
      for (const ShowcaseProduct& row : catalog.products)
        rows += row.id + "/" + row._search + ";";
      return rows;
    } catch (const ValueError& refusal) {
      return std::string("refused: ") + refusal.what();
    }
  };
  if (strict(true) != strict(false)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  product_showcase::ValidateOptions options{.demo = (data[0] & 1) != 0,
                                            .remote_images = (data[0] & 2) != 0};
  if (data[0] & 4) options.assets = photos();
  try {
    Json catalog_json = json::parse(rest, {.maximum = 1 << 20});
    check(product_showcase::validate(catalog_json, options), options.demo);
  } catch (const ValueError&) {
    // The user's sentence; the catalog is refused whole.
  }
  compare_streamed(rest, options);
  return 0;
}
