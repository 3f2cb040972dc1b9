/*
 * Turns text into the one form used for matching, and builds on it to reduce the user's excluded
 * words to a sorted list without duplicates. It also holds the fixed table of pharmacy term
 * categories and reads the specialty profiles from disk, keeping only the id and name of each.
 * Nothing is cached between calls, and bad input is reported by throwing, so callers get a
 * complete result or none.
 */
#include "dictionary/client_terms.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "foundation/project_paths.h"
#include "foundation/text.h"

namespace velmora::client_terms {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExcludedLimits =
    "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다.";
constexpr std::size_t kMaxExcluded = 1000;
constexpr std::size_t kMaxExcludedLength = 200;
constexpr std::size_t kMaxProfileBytes = 1048576;

fs::path profile_file() {
  fs::path installed = app_paths::root() / "assets" / "specialty-profiles.json";
  std::error_code ec;
  // The error_code overload does not throw: if the installed path cannot be examined, the result
  // is false and the developer copy is used.
  if (fs::exists(installed, ec)) return installed;
  return project_paths::paths().medical_data / "specialty-collection" / "profiles.json";
}

}  // namespace

const std::array<Mode, 9> MODES = {{
    {"모든 약사용 용어", "all"},
    {"약품 제품명", "product"},
    {"성분명", "ingredient"},
    {"첨가제", "additive"},
    {"제형·투여·단위", "form"},
    {"약학·복약 관련 용어", "pharmacy-term"},
    {"의약외품", "quasi"},
    {"원료·생약 등", "material"},
    {"의학 공통용어", "common"},
}};

bool is_mode(std::string_view value) {
  return std::any_of(MODES.begin(), MODES.end(),
                     [&](const Mode& mode) { return mode.value == value; });
}

std::string normalized(std::string_view raw) {
  std::vector<std::string> pieces = text::split(text::casefold(text::nfkc(raw)));
  std::string out;
  for (const std::string& piece : pieces) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

Json excluded_words(const Json& values) {
  if (!values.is_array() || values.size() > kMaxExcluded) throw ValueError(kExcludedLimits);
  for (const Json& value : values)
    if (!value.is_string()) throw ValueError(kExcludedLimits);
  // Lengths are measured before normalising, which can lengthen a word: 200 "ß" are accepted and
  // fold to 400 characters.
  for (const Json& value : values)
    if (text::length(value.get_ref<const std::string&>()) > kMaxExcludedLength)
      throw ValueError(kExcludedLimits);
  // std::set of UTF-8 strings orders by byte, which is code-point order.
  std::set<std::string> words;
  // Example: ["B", " a  b ", "b", ""] becomes ["a b", "b"].
  for (const Json& value : values) {
    std::string word = normalized(value.get_ref<const std::string&>());
    if (!word.empty()) words.insert(std::move(word));
  }
  Json out = Json::array();
  for (const std::string& word : words)
    out.push_back(word);
  return out;
}

Json profiles() {
  json::FileReadOptions options;
  // Read as plain UTF-8: a byte-order mark is refused. The cap is far above
  // any profile list and only keeps a stray file out of memory.
  options.maximum = kMaxProfileBytes;
  options.not_utf8 = "'utf-8' codec can't decode the profile file";
  Json document = json::read_file(profile_file(), options);
  if (!document.is_array()) throw TypeError("profile list must be an array");
  Json out = Json::array();
  // One malformed element fails the whole call; no partial list is returned.
  for (const Json& element : document) {
    if (!element.is_object()) throw TypeError("profile must be an object");
    if (!element.contains("id")) throw KeyError("id");
    if (!element.contains("name")) throw KeyError("name");
    out.push_back(Json{{"id", element["id"]}, {"name", element["name"]}});
  }
  return out;
}

}  // namespace velmora::client_terms
