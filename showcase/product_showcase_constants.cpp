/*
 * Supplies the showcase's category labels and asset paths, and decides whether a photo named by a
 * catalog may be used. product_image() checks the name as plain text first and only then the file:
 * link, resolved place, kind and size. The label table is built once, on first use, and shared by
 * later calls.
 */
#include "showcase/product_showcase_constants.h"

#include <system_error>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "showcase/showcase_medicines.h"

namespace velmora::product_showcase {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t MAX_IMAGE_BYTES = 4'000'000;

bool lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "product-images/[a-z0-9][a-z0-9-]{0,79}\.(?:png|jpg|jpeg|webp)" as a whole.
bool photo_name(std::string_view value) {
  constexpr std::string_view folder = "product-images/";
  if (!value.starts_with(folder)) return false;
  value.remove_prefix(folder.size());
  // Splitting at the first dot leaves no room for a second one: "a.b.jpg" gives the extension
  // "b.jpg" and is refused.
  auto dot = value.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view stem = value.substr(0, dot), extension = value.substr(dot + 1);
  if (extension != "png" && extension != "jpg" && extension != "jpeg" && extension != "webp")
    return false;
  if (stem.empty() || stem.size() > 80 || !lower_or_digit(stem.front())) return false;
  for (char c : stem)
    if (!lower_or_digit(c) && c != '-') return false;
  return true;
}

// Compares whole path components, not characters, so "/x/assets2/a.png" does not count as inside
// "/x/assets". Both paths must already be resolved, since a ".." is compared like any other
// component.
bool inside(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p)
    if (p == path.end() || *p != *b) return false;
  return true;
}

}  // namespace

const Categories& categories() {
  static const Categories value = [] {
    std::vector<std::string> medicines = {"일반의약품"};
    for (std::string_view group : showcase_medicines::GROUPS)
      medicines.emplace_back(group);
    return Categories{
        {"supplies",
         {"장갑·보호용품", "주사·처치용품", "소독·위생용품", "조제·포장용품", "약국·의원 비품"}},
        {"medicines", std::move(medicines)}};
  }();
  return value;
}

const std::vector<std::string>* section_categories(std::string_view section) {
  for (const auto& [key, labels] : categories())
    if (key == section) return &labels;
  // The pointer given for a known section leads into the static table, so callers may keep it.
  return nullptr;
}

fs::path assets_folder() {
  return app_paths::root() / "assets";
}

fs::path catalog_file() {
  return assets_folder() / "product-showcase.json";
}

fs::path demo_file() {
  return assets_folder() / "product-showcase-demo.json";
}

fs::path example_file() {
  return assets_folder() / "product-showcase-example.json";
}

fs::path medicine_demo_file() {
  return assets_folder() / "product-showcase-medicines-demo.json";
}

bool is_open() {
  return AVAILABLE || app_paths::development();
}

std::optional<fs::path> product_image(std::string_view value,
                                      const std::optional<fs::path>& assets) {
  if (value.empty()) return std::nullopt;
  if (!photo_name(value))
    throw ValueError("상품 사진은 assets/product-images 안의 이미지 파일을 지정해 주세요.");
  fs::path base = assets ? *assets : assets_folder();
  fs::path candidate = base / platform::to_path(value);
  const char* refusal = "상품 사진 파일의 위치와 크기(최대 4 MB)를 확인해 주세요.";
  std::error_code ec;
  // Asked of the unresolved path, because resolving follows the link and would hide it.
  if (platform::is_link(candidate)) throw ValueError(refusal);
  fs::path resolved = platform::weakly_canonical_path(candidate, ec);
  if (ec) throw ValueError(refusal);
  fs::path resolved_base = platform::weakly_canonical_path(base, ec);
  // A linked folder on the way to the file is caught here: the resolved path then starts elsewhere
  // than the resolved base.
  if (ec || !inside(resolved, resolved_base)) throw ValueError(refusal);
  // A missing file has a status that is not regular, so it is refused here before its size is
  // asked.
  if (!fs::is_regular_file(fs::status(candidate, ec))) throw ValueError(refusal);
  std::uintmax_t size = fs::file_size(candidate, ec);
  if (ec || size > MAX_IMAGE_BYTES) throw ValueError(refusal);
  return candidate;
}

}  // namespace velmora::product_showcase
