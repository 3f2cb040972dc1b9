/*
 * Keeps the remembered filters and saved articles in memory and in one JSON file that always move
 * together. The constructor loads and checks the file; set_filters and toggle each change a copy
 * of the record and hand it to save, which writes the file before adopting the copy. Any failed
 * check while loading sets an error that blocks every later save, so a damaged file is left as it
 * was found.
 */
#include "news/medical_news_preferences.h"

#include <system_error>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "news/medical_news_article.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_files.h"

namespace velmora::medical_news {
namespace {

namespace fs = std::filesystem;

const char* const kDamaged =
    "저장한 소식 설정을 읽지 못했습니다. 기존 파일은 보존했습니다. 운영자에게 복구를 요청해 "
    "주세요.";
const char* const kBadRole = "사용 모드를 확인하세요.";
const char* const kTooMany =
    "소식은 200개까지 저장할 수 있습니다. 먼저 읽은 소식의 저장을 해제해 주세요.";

Json default_record() {
  return Json{{"version", 1}, {"filters", Json::object()}, {"saved", Json::object()}};
}

bool is_role(const std::string& role) {
  return role == "physician" || role == "pharmacist";
}

// Any refusal below marks the file damaged; the message itself is not shown.
[[noreturn]] void refuse() {
  throw ValueError(kDamaged);
}

// The file's record after every check; saved articles come back validated.
Json load(const fs::path& path) {
  Json record = read_json(path, PREFERENCES_CAP);
  // Three members in all plus the three names present means exactly these and no foreign one.
  if (!record.is_object() || record.size() != 3 || !record.contains("version") ||
      !record.contains("filters") || !record.contains("saved") ||
      !json::number_equals(record["version"], 1))
    refuse();

  const Json& filters = record["filters"];
  if (!filters.is_object()) refuse();
  for (const auto& [role, filter] : filters.items()) {
    if (!is_role(role)) refuse();
    named_conditions(filter);  // throws for a foreign member or a choice the topics lack
  }

  Json& saved = record["saved"];
  if (!saved.is_object() || saved.size() > MAX_SAVED) refuse();
  for (auto& [id, article] : saved.items()) {
    Json valid = validated_row(article);
    // The key must be the article's own identifier, because toggle finds a saved article by that
    // key alone.
    if (valid["id"] != id) refuse();
    article = std::move(valid);
  }
  return record;
}

}  // namespace

// The default record is in place first and is replaced only once load has returned, so a failure
// halfway leaves the defaults and no partly checked data. A file that does not exist is no error;
// the first save creates it.
Preferences::Preferences(fs::path path) : path_(std::move(path)), value_(default_record()) {
  try {
    std::error_code ec;
    bool exists = fs::exists(path_, ec);
    if (ec) throw OsError(platform::path_text(path_) + ": " + ec.message(), ec.value());
    if (exists) value_ = load(path_);
  } catch (const OsError&) {
    error_ = kDamaged;
  } catch (const ValueError&) {
    error_ = kDamaged;
  } catch (const TypeError&) {
    error_ = kDamaged;
  } catch (const KeyError&) {
    error_ = kDamaged;
  }
}

// The write comes first: if it throws, value_ still matches what the file holds.
void Preferences::save(Json value) {
  if (!error_.empty()) throw ValueError(error_);
  atomic_json(path_, value);
  value_ = std::move(value);
}

void Preferences::set_filters(const std::string& role, const Json& options) {
  if (!is_role(role)) throw ValueError(kBadRole);
  Json copy = value_;
  copy["filters"][role] = named_conditions(options);
  save(std::move(copy));
}

void Preferences::toggle(const Json& row) {
  Json article = validated_row(row);
  Json copy = value_;
  Json& saved = copy["saved"];
  const std::string id = article["id"].get<std::string>();
  // Removal is tried before the limit is looked at, so with 200 saved articles one can still be
  // taken out while a new one is refused.
  if (saved.contains(id)) {
    saved.erase(id);
  } else {
    if (saved.size() >= MAX_SAVED) throw ValueError(kTooMany);
    saved[id] = std::move(article);
  }
  save(std::move(copy));
}

}  // namespace velmora::medical_news
