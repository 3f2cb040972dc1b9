/*
 * Builds product rows for the photo tests; the overload for bytes hashes and measures them, then
 * passes digest and size to the one that fills the row.
 */
#include "tests/showcase/photo_fixture.h"

#include "foundation/secure_store.h"

namespace velmora::testing {

ShowcaseProduct photo_row(const std::filesystem::path& assets, std::string_view bytes) {
  return photo_row(assets, secure_store::sha256_hex(bytes),
                   static_cast<std::int64_t>(bytes.size()));
}

ShowcaseProduct photo_row(const std::filesystem::path& assets, std::string sha256,
                          std::int64_t size) {
  ShowcaseProduct row;
  // Must precede the move of sha256 below; substr also accepts digests shorter than eight
  // characters.
  row.id = "photo-" + sha256.substr(0, 8);
  row.image = "product-images/photo.jpg";
  row._image_entry = ShowcaseImageEntry{std::move(sha256), size};
  row._assets = assets.string();
  return row;
}

}  // namespace velmora::testing
