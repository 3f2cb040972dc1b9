// The catalog module's checks, as the release code applies them.
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_stream.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {

const CatalogRules& catalog_rules() {
  // Never destroyed: a sync that the program's exit cut short may still use them.
  static const CatalogRules* const rules = new CatalogRules{
      [](const Json& value) { product_showcase::calendar_date(value); },
      [](const Json& catalog, const std::filesystem::path& assets, bool remote_images) {
        return product_showcase::validate(
            catalog, {.demo = false, .assets = assets, .remote_images = remote_images});
      },
      [](std::string_view text, const std::filesystem::path& assets) {
        return product_showcase::read_catalog_text(
            text, {.demo = false, .assets = assets, .remote_images = true});
      }};
  return *rules;
}

}  // namespace velmora::showcase_updates
