#pragma once
// The catalog gate fed in pieces, and the streamed reading of a catalog file
// that feeds it: the products are checked one at a time as they are parsed,
// so neither the file's text nor a document of the whole catalog is ever held.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "foundation/json.h"
#include "showcase/product_showcase.h"

namespace velmora::product_showcase {

// Calls each with every item of the catalog's products array, in file order.
using ProductFeed = std::function<void(const std::function<void(const Json& item)>& each)>;

// validate() over a catalog in pieces: head holds every member the gate reads
// except products (arrays may be cut one item past their limit);
// products_count is the length of products, or nothing when it is no array.
// The same checks in the same order, so the same first refusal.
ShowcaseCatalog validate_parts(const Json& head, std::optional<std::size_t> products_count,
                               const ProductFeed& feed, const ValidateOptions& options);

// read_json() and validate() in one, for a file of at most limit bytes: a
// UTF-8 file is parsed twice from the disk (the head, then the products one
// by one); text in another encoding form is read whole as read_json does.
// The same refusals as the two steps it stands for.
ShowcaseCatalog read_catalog(const std::filesystem::path& path, const ValidateOptions& options,
                             std::size_t limit = MAX_BYTES);

// The same over catalog text in memory (an unpacked synced catalog), as
// strict as the signed files' reader: a member name repeated at any depth or
// a top level that is no object is refused in that reader's words. Two passes
// over the text, so the text and the rows are what it holds at its peak.
ShowcaseCatalog read_catalog_text(std::string_view text, const ValidateOptions& options);

}  // namespace velmora::product_showcase
