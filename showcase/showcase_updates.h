#pragma once
// Signed showcase releases: the manifest (current.json, kept as active.json),
// the check of stored or downloaded bytes against one of its entries, the
// gzip-compressed catalog and the re-verification of a stored release. Nothing
// here writes a file; the sync writes, locks and cleans up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "showcase/product_showcase.h"

namespace velmora::showcase_updates {

inline constexpr std::size_t MAX_MANIFEST = 262144;
// Sum of the sizes of all files of one release.
inline constexpr std::int64_t MAX_TOTAL = 64000000;
inline constexpr std::int64_t MAX_COMPRESSED = 16000000;
inline constexpr std::int64_t MAX_PLAIN_CATALOG = 1000000;
inline constexpr std::int64_t MAX_IMAGE = 4000000;
inline constexpr std::size_t MAX_FILES = 501;
// Largest unpacked catalog text: the catalog module's file cap.
inline constexpr std::size_t MAX_UNPACKED = product_showcase::MAX_BYTES;

inline constexpr std::string_view PLAIN_CATALOG = "product-showcase.json";
inline constexpr std::string_view COMPRESSED_CATALOG = "product-showcase.json.gz";

// The folder of the synced content: "shop-content" in the configuration folder.
std::filesystem::path state();

// What this module applies but the catalog module owns. Both refuse with a
// ValueError carrying the catalog module's own sentence.
struct CatalogRules {
  // Accepts a "YYYY-MM-DD" date text.
  std::function<void(const Json& value)> calendar_date;
  // The catalog gate for a synced, non-demo catalog: photos in assets, or
  // downloaded one by one when remote_images is true.
  std::function<ShowcaseCatalog(const Json& catalog, const std::filesystem::path& assets,
                                bool remote_images)>
      validate;
  // The same gate over the unpacked text of a compressed catalog (photos
  // downloaded), parsed as it is checked so that up to MAX_UNPACKED bytes
  // never become a whole document; empty: unpack_catalog, then validate.
  std::function<ShowcaseCatalog(std::string_view text, const std::filesystem::path& assets)>
      validate_text = {};
};
// The catalog module's own rules; the program uses nothing else.
const CatalogRules& catalog_rules();

// One verified stored release. A value: nobody changes it once built, so
// copies share the catalog.
struct ShowcaseSnapshot {
  Json manifest;    // the payload as manifest() returned it
  std::string raw;  // the signed manifest bytes
  // The validated catalog; none for a closed release.
  std::shared_ptr<const ShowcaseCatalog> data;
  std::filesystem::path root;  // absolute path of the snapshot folder
};

// Verifies signed manifest bytes and checks the payload; returns it unchanged.
Json manifest(std::string_view raw, const CatalogRules& rules);

// raw when its length and SHA-256 match the entry {sha256, size}; the length
// is tested first, so a wrong length never costs a digest.
std::string checked_bytes(std::string raw, const Json& item);

// Inflates exactly one gzip member into at most maximum bytes. The low-level
// step of unpack_catalog, with the cap as an argument.
std::string inflate_gzip(std::string_view raw, std::size_t maximum);
// The compressed catalog: one gzip member of at most MAX_UNPACKED bytes, read
// as a strict JSON object (not yet validated).
Json unpack_catalog(std::string_view raw);

// The release's snapshot folder "<state>/snapshots/<sequence>-<sha256 of raw>",
// absolute; it need not exist. Links and escapes are refused.
std::filesystem::path snapshot_root(const std::filesystem::path& state, std::string_view raw,
                                    const Json& value);

// Reads and re-verifies a stored release.
ShowcaseSnapshot snapshot(std::string_view raw, const std::filesystem::path& state,
                          const CatalogRules& rules);

// The active release (state/active.json), or none when there is none or it
// does not verify. Verified whole on every call.
std::optional<ShowcaseSnapshot> cached(const std::filesystem::path& state,
                                       const CatalogRules& rules);
// The same with the catalog module's rules, verified once per activation: the
// result is kept with the identity, size and modification time of
// active.json and of every file it checked, and the release is verified again
// only when one of them changed.
std::optional<ShowcaseSnapshot> cached(
    const std::filesystem::path& state = showcase_updates::state());

}  // namespace velmora::showcase_updates
