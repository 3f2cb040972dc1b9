/*
 * Keeps product photos on disk under names made from their SHA-256. fetch_photo() first tries
 * read_photo() and turns to the transport when that fails; both take the file's place from
 * photo_path(), which refuses links and paths outside the assets folder. Bytes are checked against
 * the entry's hash and size record both when read back and before they are stored. prune() works
 * apart from this and trims the folder to a byte budget.
 */
#include "showcase/desktop_showcase_images.h"

#include <algorithm>
#include <system_error>
#include <tuple>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "showcase/showcase_updates.h"

namespace velmora::desktop_showcase_images {
namespace fs = std::filesystem;
namespace {

constexpr const char* kBadName = "사진 번호를 확인해 주세요.";
constexpr const char* kUnsafe = "상품 사진 저장 경로를 확인해 주세요.";

// Throws for a row without an image entry, so callers can use the reference without a test of
// their own.
const ShowcaseImageEntry& entry_of(const ShowcaseProduct& row) {
  if (!row._image_entry) throw KeyError("_image_entry");
  return *row._image_entry;
}

Json entry_record(const ShowcaseImageEntry& entry) {
  return Json{{"sha256", entry.sha256}, {"size", entry.size}};
}

// A missing path is no link; an unreadable one counts as unsafe.
bool is_link(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = platform::link_status(path, ec);
  if (ec && status.type() != fs::file_type::not_found) throw ValueError(kUnsafe);
  return status.type() == fs::file_type::symlink;
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path result = platform::weakly_canonical_path(fs::absolute(path, ec), ec);
  if (ec) throw ValueError(kUnsafe);
  return result;
}

// Compares whole path components, not text: "/data/app2/x" is not inside "/data/app", because
// "app2" differs from "app". The root itself counts as inside.
bool inside(const fs::path& path, const fs::path& root) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

// A file the budget counts.
struct Cached {
  fs::path path;
  std::int64_t modified_ns;
  std::uint64_t size;
};

}  // namespace

// Accepts 64 lowercase hex digits plus ".jpg", 68 characters in all; uppercase digits are refused.
// The length test runs first and keeps the iterator arithmetic below in range.
bool is_photo_name(std::string_view name) {
  constexpr std::string_view extension = ".jpg";
  if (name.size() != 64 + extension.size() || !name.ends_with(extension)) return false;
  return std::all_of(name.begin(), name.end() - extension.size(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path photo_path(const ShowcaseProduct& row) {
  const ShowcaseImageEntry& entry = entry_of(row);
  if (!row._assets) throw KeyError("_assets");
  const fs::path root = platform::to_path(row._assets->view());
  const fs::path folder = root / "product-images";
  const std::string name = entry.sha256 + ".jpg";
  // Checked before the name joins the path: 64 hex digits leave no room for a separator or "..".
  if (!is_photo_name(name)) throw ValueError(kBadName);
  const fs::path path = folder / platform::to_path(name);
  // Links are looked for on the paths as built, since resolving follows them and would hide them
  // from this test.
  if (is_link(root) || is_link(folder) || is_link(path)) throw ValueError(kUnsafe);
  if (!inside(resolved(path), resolved(root))) throw ValueError(kUnsafe);
  return path;
}

fs::path read_photo(const ShowcaseProduct& row) {
  const fs::path path = photo_path(row);
  const ShowcaseImageEntry& entry = entry_of(row);
  // A negative size becomes 0 first; cast directly, -1 would turn into the largest unsigned value
  // and lift the limit.
  const auto limit = static_cast<std::uintmax_t>(std::max<std::int64_t>(entry.size, 0));
  // Called for its check; the returned bytes are not needed, as callers get the path.
  showcase_updates::checked_bytes(file_io::read_file(path, limit), entry_record(entry));
  return path;
}

fs::path fetch_photo(const ShowcaseProduct& row, const PhotoFetch& transport) {
  try {
    return read_photo(row);
  } catch (const ValueError&) {
    // Not cached yet, or damaged: fetched again and replaced whole below.
  } catch (const OsError&) {
  }
  // Asked again outside the try block, so a refused path, swallowed above as a ValueError, now
  // reaches the caller before anything is fetched.
  const fs::path path = photo_path(row);
  const ShowcaseImageEntry& entry = entry_of(row);
  if (!transport) throw RuntimeError("no transport for showcase photos");
  const auto maximum = static_cast<std::size_t>(std::max<std::int64_t>(entry.size, 0));
  // The check comes before the write, so a body that fails it leaves an existing file untouched.
  std::string body = showcase_updates::checked_bytes(transport("files/" + entry.sha256, maximum),
                                                     entry_record(entry));
  secure_crypto::atomic_write(path, body);
  return path;
}

// keep holds bare file names, not paths. Kept files count towards the total, so the folder may
// stay above the budget when they alone exceed it.
void prune(const fs::path& folder, const std::set<std::string>& keep) {
  std::error_code ec;
  const fs::file_status status = platform::link_status(folder, ec);
  if (ec || !fs::is_directory(status)) return;

  std::vector<Cached> files;
  std::uint64_t total = 0;
  fs::directory_iterator entries(folder, ec);
  if (ec) throw_os_error(platform::path_text(folder), ec.value());
  for (fs::directory_iterator end; entries != end; entries.increment(ec)) {
    if (ec) break;
    const fs::path path = entries->path();
    // Files with other names are neither counted nor deleted.
    if (!is_photo_name(platform::path_text(path.filename()))) continue;
    const platform::FileInfo info = platform::file_info(path, /*follow_links=*/false);
    if (info.kind != platform::FileKind::regular) continue;
    files.push_back({path, info.modified_ns, info.size});
    total += info.size;
  }
  // Also reached after a failed step of the iterator: a partial listing is reported instead of
  // being pruned.
  if (ec) throw_os_error(platform::path_text(folder), ec.value());

  // Oldest first; size and path break ties, so equal times still give a fixed order.
  std::sort(files.begin(), files.end(), [](const Cached& a, const Cached& b) {
    return std::tie(a.modified_ns, a.size, a.path) < std::tie(b.modified_ns, b.size, b.path);
  });
  for (const Cached& file : files) {
    // Tested before each deletion: with a budget of 100 and sizes 60, 50 and 30, removing the
    // oldest brings 140 down to 80 and the rest stay.
    if (total <= BUDGET) return;
    if (keep.contains(platform::path_text(file.path.filename()))) continue;
    // A file that cannot be deleted still counts; the next one may go.
    if (fs::remove(file.path, ec) && !ec) total -= file.size;
  }
}

}  // namespace velmora::desktop_showcase_images
