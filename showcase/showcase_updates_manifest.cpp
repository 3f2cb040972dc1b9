// The signed release manifest and the byte check against one of its entries.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {
namespace {

const char* const kTooLarge = "쇼핑몰 배포 정보가 너무 큽니다.";
const char* const kLayout = "쇼핑몰 배포 정보 형식을 확인해 주세요.";
const char* const kSequence = "쇼핑몰 배포 번호와 공개 상태를 확인해 주세요.";
const char* const kCount = "쇼핑몰 자료 수를 확인해 주세요.";
const char* const kMismatch = "공개 상태와 상품 자료가 일치하지 않습니다.";
const char* const kCompressedAlone =
    "대용량 목록은 서명된 목록과 필요한 상품 사진을 따로 받습니다.";
const char* const kName = "허용되지 않은 쇼핑몰 파일입니다.";
const char* const kEntry = "쇼핑몰 파일 검증 정보를 확인해 주세요.";
const char* const kSize = "쇼핑몰 파일 크기를 확인해 주세요.";
const char* const kTotal = "쇼핑몰 자료 용량이 너무 큽니다.";
const char* const kDamaged = "쇼핑몰 자료가 손상되어 이전 자료를 유지합니다.";

// The exact member set of a payload: manifest() compares the count as well as the names, so an
// extra member is refused like a missing one.
constexpr std::array<std::string_view, 7> kMembers = {"format",    "product", "purpose", "sequence",
                                                      "available", "updated", "files"};

bool lower_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "product-images/" + [a-z0-9][a-z0-9-]{0,79} + "." + png|jpg|jpeg|webp.
bool image_name(std::string_view name) {
  constexpr std::string_view prefix = "product-images/";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  // The first dot ends the stem, so "a.b.png" leaves the extension "b.png" and is refused. A dot
  // at index 80 still passes: one leading character plus 79 more.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 80) return false;
  if (!lower_alnum(name[0])) return false;
  // Slashes and dots fail here, so an accepted name cannot climb out of the photo folder or reach
  // a subfolder.
  for (std::size_t i = 1; i < dot; ++i)
    if (!lower_alnum(name[i]) && name[i] != '-') return false;
  const std::string_view extension = name.substr(dot + 1);
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp";
}

bool hex_digest(const Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// An integer (never a boolean or a float) in [low, high].
bool integer_within(const Json& value, std::int64_t low, std::int64_t high) {
  // Unsigned values are compared as unsigned, so one beyond the signed range is never converted to
  // a negative number. A negative high is ruled out before its cast would turn it into a huge
  // bound.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return high >= 0 && number <= static_cast<std::uint64_t>(high) &&
           (low <= 0 || number >= static_cast<std::uint64_t>(low));
  }
  if (!value.is_number_integer()) return false;
  const auto number = value.get<std::int64_t>();
  return number >= low && number <= high;
}

// The size limit of a file name, 0 when the name is not allowed.
std::int64_t limit_of(std::string_view name) {
  // Zero can mean refusal because every allowed name has a positive limit.
  if (name == PLAIN_CATALOG) return MAX_PLAIN_CATALOG;
  if (name == COMPRESSED_CATALOG) return MAX_COMPRESSED;
  if (image_name(name)) return MAX_IMAGE;
  return 0;
}

// Equal counts plus the presence of every name leave no room for extra members; this relies on the
// listed names being distinct.
bool exactly(const Json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object() || object.size() != names.size()) return false;
  for (std::string_view name : names)
    if (!object.contains(std::string(name))) return false;
  return true;
}

}  // namespace

std::filesystem::path state() {
  return app_paths::config() / "shop-content";
}

// Checks run from the outside in: length, signature, member set, member types, then the files.
// Later steps read members without testing what earlier ones settled, so the order matters.
Json manifest(std::string_view raw, const CatalogRules& rules) {
  if (raw.size() > MAX_MANIFEST) throw ValueError(kTooLarge);
  Json payload = secure_crypto::verified(raw, "showcase", "velmora-shop");

  bool layout = payload.size() == kMembers.size();
  for (std::string_view name : kMembers)
    layout = layout && payload.contains(std::string(name));
  if (!layout) throw ValueError(kLayout);

  // snapshot_root puts this number into the folder name, so it must be a positive integer by then.
  // The boolean test lets the get<bool> below succeed.
  if (!integer_within(payload["sequence"], 1, 2147483647) || !payload["available"].is_boolean())
    throw ValueError(kSequence);
  rules.calendar_date(payload["updated"]);

  const Json& files = payload["files"];
  if (!files.is_object() || files.size() > MAX_FILES) throw ValueError(kCount);

  const bool available = payload["available"].get<bool>();
  // Counts 0, 1 or 2 catalogs. An open release needs exactly one, in either form; a closed one
  // must list no files at all, photos included.
  const int catalogs = static_cast<int>(files.contains(std::string(PLAIN_CATALOG))) +
                       static_cast<int>(files.contains(std::string(COMPRESSED_CATALOG)));
  if ((available && catalogs != 1) || (!available && !files.empty())) throw ValueError(kMismatch);
  if (files.contains(std::string(COMPRESSED_CATALOG)) && files.size() > 1)
    throw ValueError(kCompressedAlone);

  // Cannot overflow: at worst one plain catalog and 500 photos add up to 1,000,000 + 500 *
  // 4,000,000 = 2,001,000,000, so comparing after the loop is enough.
  std::int64_t total = 0;
  for (auto it = files.begin(); it != files.end(); ++it) {
    const std::int64_t limit = limit_of(it.key());
    if (limit == 0) throw ValueError(kName);
    const Json& entry = it.value();
    if (!exactly(entry, {"sha256", "size"}) || !hex_digest(entry["sha256"]))
      throw ValueError(kEntry);
    // The lower bound of 1 refuses empty files, and the upper one depends on the kind of file the
    // name stands for.
    if (!integer_within(entry["size"], 1, limit)) throw ValueError(kSize);
    total += entry["size"].get<std::int64_t>();
  }
  if (total > MAX_TOTAL) throw ValueError(kTotal);
  return payload;
}

std::string checked_bytes(std::string raw, const Json& item) {
  // Does not assume that manifest() has checked the entry: a missing member leaves a null pointer,
  // and the tests below stop at the first failure before anything is dereferenced or converted.
  // The range test comes before the unsigned conversion, so a negative or fractional size never
  // reaches it.
  const Json* size = item.is_object() && item.contains("size") ? &item["size"] : nullptr;
  const Json* digest = item.is_object() && item.contains("sha256") ? &item["sha256"] : nullptr;
  // An entry that cannot describe these bytes cannot vouch for them either.
  if (!size || !digest || !digest->is_string() ||
      !integer_within(*size, 0, static_cast<std::int64_t>(raw.size())) ||
      size->get<std::uint64_t>() != raw.size())
    throw ValueError(kDamaged);
  // The digests are compared as text, so the entry must spell its digest exactly as sha256_hex
  // does.
  if (secure_store::sha256_hex(raw) != digest->get_ref<const std::string&>())
    throw ValueError(kDamaged);
  return raw;
}

}  // namespace velmora::showcase_updates
