/*
 * Loads, checks and saves one small JSON record with two lists, favourite ids and watch words.
 * Reading and saving both pass through validate_preferences, so the file and the object in memory
 * obey the same rules. The constructor reads the file once and turns a failure into a stored
 * refusal sentence; save looks at that sentence before anything else, then checks a changed copy,
 * writes it, and takes it over as the current value.
 */
#include "pharmacy/pharmacy_workflow_preferences.h"

#include <algorithm>
#include <set>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "foundation/platform/text_lines.h"
#include "foundation/secure_crypto.h"
#include "foundation/text.h"

namespace velmora::pharmacy_workflow {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxFileBytes = 32768;
constexpr std::size_t kMaxFavorites = 50;
constexpr std::size_t kMaxWatchwords = 40;
constexpr std::size_t kMaxWatchword = 100;
constexpr std::size_t kIdDigits = 9;

const char* const kUnreadable = "저장한 즐겨찾기를 읽지 못했습니다. 기존 자료는 보존했습니다.";
const char* const kBadFavorites = "즐겨찾기는 최대 50개 품목까지 저장할 수 있습니다.";
const char* const kBadWatchwords = "관심 검색어는 100자 이하, 최대 40개까지 저장할 수 있습니다.";
const char* const kDuplicate = "이미 저장된 항목입니다.";
const char* const kRefused = "즐겨찾기를 읽지 못해 저장을 중단했습니다. 기존 자료는 보존했습니다.";
const char* const kBadKey = "저장할 항목을 확인하세요.";

Json default_content() {
  return Json{{"version", 1}, {"favorites", Json::array()}, {"watchwords", Json::array()}};
}

// The nine digits are counted in code points, not bytes.
bool item_id(const Json& entry) {
  if (!entry.is_string()) return false;
  std::u32string cps = text::to_u32(entry.get_ref<const std::string&>());
  return cps.size() == kIdDigits && std::all_of(cps.begin(), cps.end(), text::is_decimal);
}

bool watchword(const Json& entry) {
  if (!entry.is_string()) return false;
  const auto& word = entry.get_ref<const std::string&>();
  // The cast matters where char is signed: the bytes of Korean text would be negative there and
  // pass for control characters.
  bool control = std::any_of(word.begin(), word.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  // The length is measured before trimming, so surrounding spaces count towards the limit.
  return !control && text::length(word) <= kMaxWatchword && !text::strip(word).empty();
}

// The whole file as a validated record; any failure means the file is not trusted.
Json load(const fs::path& path) {
  json::FileReadOptions options;
  options.maximum = kMaxFileBytes;
  // The file is plain UTF-8; a byte-order mark is not JSON.
  options.too_large = options.not_utf8 = options.bom_refused = kUnreadable;
  return validate_preferences(json::read_file(path, options));
}

}  // namespace

fs::path PREFERENCES() {
  return app_paths::config() / "pharmacy-workspace.json";
}

Json validate_preferences(const Json& value) {
  // Three members, with each of the three names present, means that no other member can be there.
  if (!value.is_object() || value.size() != 3 || !value.contains("version") ||
      !value.contains("favorites") || !value.contains("watchwords") ||
      !json::is_integer(value["version"]) || value["version"] != 1)
    throw ValueError(kUnreadable);

  const Json& favorites = value["favorites"];
  if (!favorites.is_array() || favorites.size() > kMaxFavorites ||
      !std::all_of(favorites.begin(), favorites.end(), item_id))
    throw ValueError(kBadFavorites);

  const Json& words = value["watchwords"];
  if (!words.is_array() || words.size() > kMaxWatchwords ||
      !std::all_of(words.begin(), words.end(), watchword))
    throw ValueError(kBadWatchwords);

  // The list checks above have already proved that every entry is a string, so reading them as
  // strings here cannot fail.
  std::set<std::string> ids;
  for (const Json& id : favorites)
    if (!ids.insert(id.get<std::string>()).second) throw ValueError(kDuplicate);
  // Watch words are compared by their folded key: "Vitamin C" and "vitaminc" are duplicates.
  std::set<std::string> keys;
  for (const Json& word : words)
    if (!keys.insert(fold(word.get_ref<const std::string&>())).second) throw ValueError(kDuplicate);

  // Only the ends are trimmed; the stored word keeps its case and inner spaces.
  Json trimmed = Json::array();
  for (const Json& word : words)
    trimmed.push_back(text::strip(word.get_ref<const std::string&>()));
  return Json{{"version", 1}, {"favorites", favorites}, {"watchwords", std::move(trimmed)}};
}

std::string fold(std::string_view value) {
  std::u32string kept;
  for (char32_t c : text::to_u32(value))
    if (!text::is_space(c)) kept += c;
  return text::casefold(text::from_u32(kept));
}

Preferences::Preferences(fs::path path) : path_(std::move(path)), value_(default_content()) {
  try {
    std::error_code ec;
    bool exists = fs::exists(path_, ec);
    // A failed look-up is not the same as an absent file: taken as absent, it would let a later
    // save replace a file that is there.
    if (ec) throw OsError(ec.message(), ec.value());
    if (!exists) return;
    // value_ changes only when load returns, so after a failure it still holds the empty default
    // lists.
    value_ = load(path_);
  } catch (const ValueError&) {
    error_ = kRefused;
  } catch (const OsError&) {
    error_ = kRefused;
  } catch (const fs::filesystem_error&) {
    error_ = kRefused;
  }
}

void Preferences::save(std::string_view key, const Json& values) {
  if (!error_.empty()) throw ValueError(error_);
  if (key != "favorites" && key != "watchwords") throw ValueError(kBadKey);
  // The change is made on a copy and the whole record is checked again. value_ is replaced only
  // after the write, so an exception at any step leaves it as it was.
  Json record = value_;
  record[std::string(key)] = values;
  Json stored = validate_preferences(record);
  // Written as text: the system's line ends (CR LF on Windows).
  secure_crypto::atomic_write(path_, platform::as_text_file(json::dump_indented(stored)),
                              "pharmacy-prefs-");
  value_ = std::move(stored);
}

}  // namespace velmora::pharmacy_workflow
