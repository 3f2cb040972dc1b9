// A stored release read back and verified whole: every file against its
// manifest entry, the catalog through the catalog gate.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/file.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "foundation/workers.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {
namespace {

namespace fs = std::filesystem;

const char* const kStorePath = "쇼핑몰 저장 경로를 확인해 주세요.";
const char* const kFilePath = "쇼핑몰 파일 경로가 올바르지 않습니다.";
const char* const kPhotos = "상품 사진과 배포 목록이 일치하지 않습니다.";

bool is_link(const fs::path& path) {
  return platform::is_link(path);
}

// Both absolute and resolved: child is parent or lies below it.
bool inside(const fs::path& child, const fs::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty() && std::next(p) == parent.end()) break;  // a trailing separator
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

fs::path resolved(const fs::path& path) {
  return platform::weakly_canonical_path(fs::absolute(path));
}

// What a path was when it was read: a file replaced, rewritten, grown or
// turned into a link differs in one of these.
struct Seen {
  fs::path path;
  platform::FileInfo info;
};
using SeenFiles = std::vector<Seen>;

bool same(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.kind == b.kind && a.size == b.size && a.modified_ns == b.modified_ns &&
         a.identity == b.identity;
}

bool unchanged(const SeenFiles& seen) {
  try {
    return std::all_of(seen.begin(), seen.end(), [](const Seen& s) {
      return same(platform::file_info(s.path, false), s.info);
    });
  } catch (const OsError&) {
    return false;
  }
}

// At most limit + 1 bytes of a file, noting what the open file was before
// anything was read: a change during the read shows at the next look.
std::string read_noted(const fs::path& path, std::uint64_t limit, SeenFiles* seen) {
  platform::File file(path, {});
  if (seen) seen->push_back({path, file.info()});
  std::string raw;
  char buffer[65536];
  while (raw.size() <= limit) {
    workers::throw_if_stopped();
    const std::size_t n = file.read(buffer, sizeof buffer);
    if (n == 0) break;
    raw.append(buffer, n);
  }
  if (raw.size() > limit + 1) raw.resize(limit + 1);
  return raw;
}

ShowcaseSnapshot verify(std::string_view raw, const fs::path& state, const CatalogRules& rules,
                        SeenFiles* seen) {
  Json value = manifest(raw, rules);
  const fs::path root = snapshot_root(state, raw, value);
  const fs::path real_root = resolved(root);

  std::optional<Json> catalog;
  std::optional<std::string> unpacked;
  const Json& files = value["files"];
  if (seen && !files.empty()) {
    // The folders too: one swapped for a link or for another folder shows.
    for (const fs::path& folder : {root.parent_path(), root})
      seen->push_back({folder, platform::file_info(folder, false)});
  }
  for (auto it = files.begin(); it != files.end(); ++it) {
    const fs::path path = root / platform::to_path(it.key());
    if (is_link(path) || !inside(resolved(path), real_root)) throw ValueError(kFilePath);
    const Json& item = it.value();
    // One byte past the entry's size, so a longer file fails the length test.
    std::string bytes =
        checked_bytes(read_noted(path, item["size"].get<std::uint64_t>(), seen), item);
    if (it.key() == PLAIN_CATALOG)
      catalog = secure_crypto::read_json(bytes, MAX_UNPACKED);
    else if (it.key() == COMPRESSED_CATALOG && rules.validate_text)
      unpacked = inflate_gzip(bytes, MAX_UNPACKED);  // parsed as the gate checks it, below
    else if (it.key() == COMPRESSED_CATALOG)
      catalog = unpack_catalog(bytes);
  }

  ShowcaseSnapshot result{value, std::string(raw), nullptr, root};
  if (!value["available"].get<bool>()) return result;

  const bool remote = files.contains(std::string(COMPRESSED_CATALOG));
  auto data = std::make_shared<const ShowcaseCatalog>(
      unpacked ? rules.validate_text(*unpacked, resolved(state) / "photos")
      : remote ? rules.validate(*catalog, resolved(state) / "photos", true)
               : rules.validate(*catalog, root, false));
  catalog.reset();
  unpacked.reset();
  if (!remote) {
    // A plain release carries exactly the photos its products name.
    std::set<std::string> named = {std::string(PLAIN_CATALOG)};
    for (const ShowcaseProduct& product : data->products)
      if (!product.image.empty()) named.insert(product.image.str());
    std::set<std::string> listed;
    for (auto it = files.begin(); it != files.end(); ++it)
      listed.insert(it.key());
    if (named != listed) throw ValueError(kPhotos);
  }
  result.data = std::move(data);
  return result;
}

// The last verified active release of each state folder, with what its files
// were when they were read.
struct Verified {
  SeenFiles seen;
  ShowcaseSnapshot snapshot;
};
std::mutex verified_lock;
std::map<fs::path, Verified>& verified() {
  // Never destroyed: a sync that the program's exit cut short may still look.
  static auto* value = new std::map<fs::path, Verified>;
  return *value;
}

// Every file of a remembered release still holds the bytes its signed entry
// names: a rewrite that kept size, time and identity shows here. Only the
// bytes are hashed again; the catalog they make was checked when remembered.
bool same_bytes(const ShowcaseSnapshot& remembered) {
  const Json& files = remembered.manifest.at("files");
  for (auto it = files.begin(); it != files.end(); ++it) {
    const Json& item = it.value();
    const fs::path path = remembered.root / platform::to_path(it.key());
    try {
      checked_bytes(read_noted(path, item.at("size").get<std::uint64_t>(), nullptr), item);
    } catch (const ValueError&) {
      return false;
    }
  }
  return true;
}

ShowcaseSnapshot active(const fs::path& state, const CatalogRules& rules, bool remember) {
  SeenFiles seen;
  // One byte past the cap, so an oversized file fails the manifest's size rule.
  const std::string raw = read_noted(state / "active.json", MAX_MANIFEST, &seen);
  if (!remember) return verify(raw, state, rules, nullptr);
  const fs::path key = resolved(state);
  std::optional<ShowcaseSnapshot> remembered;
  {
    std::lock_guard<std::mutex> hold(verified_lock);
    const auto found = verified().find(key);
    if (found != verified().end() && found->second.snapshot.raw == raw &&
        unchanged(found->second.seen))
      remembered = found->second.snapshot;
  }
  if (remembered && same_bytes(*remembered)) return *remembered;
  ShowcaseSnapshot result = verify(raw, state, rules, &seen);
  std::lock_guard<std::mutex> hold(verified_lock);
  verified()[key] = {std::move(seen), result};
  return result;
}

std::optional<ShowcaseSnapshot> checked_active(const fs::path& state, const CatalogRules& rules,
                                               bool remember) {
  try {
    return active(state, rules, remember);
  } catch (const OsError&) {
  } catch (const ValueError&) {
  } catch (const TypeError&) {
  } catch (const KeyError&) {
  } catch (const Json::type_error&) {
  } catch (const Json::out_of_range&) {
  } catch (const fs::filesystem_error&) {
  }
  return std::nullopt;
}

}  // namespace

fs::path snapshot_root(const fs::path& state, std::string_view raw, const Json& value) {
  const fs::path home = resolved(state);
  const fs::path base = home / "snapshots";
  const fs::path root =
      base / platform::to_path(std::to_string(value.at("sequence").get<std::int64_t>()) + "-" +
                               secure_store::sha256_hex(raw));
  if (is_link(base) || is_link(root) || !inside(resolved(root), home)) throw ValueError(kStorePath);
  return root;
}

ShowcaseSnapshot snapshot(std::string_view raw, const fs::path& state, const CatalogRules& rules) {
  return verify(raw, state, rules, nullptr);
}

std::optional<ShowcaseSnapshot> cached(const fs::path& state, const CatalogRules& rules) {
  return checked_active(state, rules, false);
}

std::optional<ShowcaseSnapshot> cached(const fs::path& state) {
  return checked_active(state, catalog_rules(), true);
}

}  // namespace velmora::showcase_updates
