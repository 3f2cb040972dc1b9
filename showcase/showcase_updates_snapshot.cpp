// A stored release read back and verified whole: every file against its
// manifest entry, the catalog through the catalog gate.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {
namespace {

namespace fs = std::filesystem;

const char* const kStorePath = "쇼핑몰 저장 경로를 확인해 주세요.";
const char* const kFilePath = "쇼핑몰 파일 경로가 올바르지 않습니다.";
const char* const kPhotos = "상품 사진과 배포 목록이 일치하지 않습니다.";

bool is_link(const fs::path& path) {
  std::error_code ignored;
  return fs::is_symlink(fs::symlink_status(path, ignored));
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
  return fs::weakly_canonical(fs::absolute(path));
}

}  // namespace

fs::path snapshot_root(const fs::path& state, std::string_view raw, const Json& value) {
  const fs::path home = resolved(state);
  const fs::path base = home / "snapshots";
  const fs::path root = base / (std::to_string(value.at("sequence").get<std::int64_t>()) + "-" +
                                secure_store::sha256_hex(raw));
  if (is_link(base) || is_link(root) || !inside(resolved(root), home)) throw ValueError(kStorePath);
  return root;
}

ShowcaseSnapshot snapshot(std::string_view raw, const fs::path& state, const CatalogRules& rules) {
  Json value = manifest(raw, rules);
  const fs::path root = snapshot_root(state, raw, value);
  const fs::path real_root = resolved(root);

  std::optional<Json> catalog;
  const Json& files = value["files"];
  for (auto it = files.begin(); it != files.end(); ++it) {
    const fs::path path = root / it.key();
    if (is_link(path) || !inside(resolved(path), real_root)) throw ValueError(kFilePath);
    const Json& item = it.value();
    // One byte past the entry's size, so a longer file fails the length test.
    std::string bytes =
        checked_bytes(file_io::read_file(path, item["size"].get<std::uint64_t>()), item);
    if (it.key() == PLAIN_CATALOG)
      catalog = secure_crypto::read_json(bytes, MAX_UNPACKED);
    else if (it.key() == COMPRESSED_CATALOG)
      catalog = unpack_catalog(bytes);
  }

  ShowcaseSnapshot result{value, std::string(raw), std::nullopt, root};
  if (!value["available"].get<bool>()) return result;

  const bool remote = files.contains(std::string(COMPRESSED_CATALOG));
  Json data = remote ? rules.validate(*catalog, resolved(state) / "photos", true)
                     : rules.validate(*catalog, root, false);
  if (!remote) {
    // A plain release carries exactly the photos its products name.
    std::set<std::string> named = {std::string(PLAIN_CATALOG)};
    for (const Json& product : data.at("products")) {
      const std::string& image = product.at("image").get_ref<const std::string&>();
      if (!image.empty()) named.insert(image);
    }
    std::set<std::string> listed;
    for (auto it = files.begin(); it != files.end(); ++it)
      listed.insert(it.key());
    if (named != listed) throw ValueError(kPhotos);
  }
  result.data = std::move(data);
  return result;
}

std::optional<ShowcaseSnapshot> cached(const fs::path& state, const CatalogRules& rules) {
  try {
    // One byte past the cap, so an oversized file fails the manifest's size rule.
    return snapshot(file_io::read_file(state / "active.json", MAX_MANIFEST), state, rules);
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

}  // namespace velmora::showcase_updates
