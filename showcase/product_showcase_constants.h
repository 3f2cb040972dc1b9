#pragma once
// The catalog's fixed values and the check of a photo file in an assets folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::product_showcase {

inline constexpr std::size_t MAX_PRODUCTS = 100'000;
inline constexpr std::size_t MAX_COMPANIES = 10'000;
// The largest catalog file, also the largest unpacked synced catalog.
inline constexpr std::size_t MAX_BYTES = 192'000'000;

// section -> its category labels, the two sections in the order the pages
// offer them ("medicines": "일반의약품" and then the medicine groups).
using Categories = std::vector<std::pair<std::string, std::vector<std::string>>>;
const Categories& categories();
// The labels of a section, or nullptr when it is no section.
const std::vector<std::string>* section_categories(std::string_view section);

// The showcase's title on its pages.
inline constexpr std::string_view TITLE = "의사·약사 쇼핑몰";
// The build switch that opens the showcase; off in this edition.
inline constexpr bool AVAILABLE = false;
// Open when the build switch is on or in development mode.
bool is_open();

// The program's assets folder.
std::filesystem::path assets_folder();
// The built-in catalog: assets/product-showcase.json.
std::filesystem::path catalog_file();
// The development examples, absent from a packaged build: the demo catalog,
// the one-product example and the medicine example.
std::filesystem::path demo_file();
std::filesystem::path example_file();
std::filesystem::path medicine_demo_file();

// The photo's path below assets (default: the program's assets folder), or
// nothing for the empty name. Refuses a name outside
// product-images/<identifier>.{png,jpg,jpeg,webp}, and a link, a file outside
// the folder, a missing or irregular file, or one over 4,000,000 bytes.
std::optional<std::filesystem::path> product_image(
    std::string_view value, const std::optional<std::filesystem::path>& assets = std::nullopt);

}  // namespace velmora::product_showcase
