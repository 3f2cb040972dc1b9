#pragma once
// Rows whose photos the showcase service serves, for the photo cache tests.
#include <filesystem>
#include <string>
#include <string_view>

#include "showcase/showcase_product.h"

namespace velmora::testing {

// A row whose signed entry describes bytes, cached below assets.
ShowcaseProduct photo_row(const std::filesystem::path& assets, std::string_view bytes);
// The same with an entry of its own (any digest text and size).
ShowcaseProduct photo_row(const std::filesystem::path& assets, std::string sha256,
                          std::int64_t size);

}  // namespace velmora::testing
