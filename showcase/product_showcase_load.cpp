// Reading catalog files, and the publishing copy of the built-in photos.
#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_stream.h"

namespace velmora::product_showcase {
namespace {

namespace fs = std::filesystem;

// Compares whole path components, so /out/photos2 does not lie inside /out/photos, which a plain
// text prefix test would accept. A path equal to base counts as inside, and one shorter than base
// fails before p is read past its end.
bool inside(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

}  // namespace

Json read_json(const fs::path& path, std::size_t limit) {
  const std::string raw = file_io::read_file(path, limit);
  if (raw.size() > limit) throw ValueError("제품 자료 파일이 너무 큽니다.");
  json::ReadOptions options;
  options.maximum = limit;
  // A repeated member name is accepted here, as in read_catalog's streamed passes, so a file gets
  // the same answer on either road.
  options.reject_duplicates = false;
  options.detect_encoding = true;
  try {
    return json::parse(raw, options);
  } catch (const ValueError&) {
    // The parser's own words mean nothing to the user.
    throw ValueError("제품 자료 파일을 읽을 수 없습니다.");
  }
}

ShowcaseCatalog load(const fs::path& path, bool demo) {
  if (demo && !app_paths::development())
    throw ValueError("예시 제품은 개발 화면에서만 볼 수 있습니다.");
  // The gate compares options.demo with the file's own demo member, so a real catalog cannot be
  // loaded as an example or the other way round.
  ValidateOptions options;
  options.demo = demo;
  return read_catalog(path, options, MAX_BYTES);
}

void atomic_json(const fs::path& path, const Json& value) {
  secure_crypto::atomic_write(path, json::dump_indented(value) + "\n");
}

// The set holds each photo name once, so a photo that several products share is copied once.
void copy_product_images(const fs::path& destination) {
  const ShowcaseCatalog catalog = load();
  std::set<std::string> images;
  for (const ShowcaseProduct& row : catalog.products)
    if (!row.image.empty()) images.insert(row.image.str());
  const fs::path base = platform::weakly_canonical_path(fs::absolute(destination));
  for (const std::string& image : images) {
    const fs::path source = *product_image(image);
    const fs::path target = destination / platform::to_path(image);
    // Tested on resolved paths before any folder is made, so a name that leads out through ".." or
    // a link is refused with nothing created for it. Photos copied earlier in the loop stay.
    if (!inside(platform::weakly_canonical_path(fs::absolute(target)), base))
      throw ValueError("상품 사진 배포 경로를 확인해 주세요.");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Each step runs only while ec is clear, so the error reported is the first one. The write
    // time comes last because copying sets a new one.
    if (!ec) fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(target, fs::status(source).permissions(), ec);
    if (!ec) fs::last_write_time(target, fs::last_write_time(source), ec);
    if (ec) throw_os_error(platform::path_text(target), ec.value());
  }
}

}  // namespace velmora::product_showcase
