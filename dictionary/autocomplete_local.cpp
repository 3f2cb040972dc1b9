// The lookup entry: checks, the search of the role, the filter and the cache.
#include "dictionary/autocomplete_local.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "dictionary/autocomplete_local_search.h"
#include "dictionary/autocomplete_store.h"
#include "dictionary/client_terms.h"
#include "dictionary/row_cache.h"
#include "foundation/text.h"

namespace velmora::autocomplete_local {
namespace {

constexpr const char* kBadQuery = "자동완성 검색어를 확인하세요.";
constexpr const char* kBadSettings = "자동완성 설정을 확인하세요.";
constexpr std::size_t kCacheSize = 128;
constexpr std::size_t kMaxQuery = 100;

// _CACHE under _LOCK. Held only to read or write, never during a search.
class ResultCache {
 public:
  // Copies the rows out under the lock, so the caller's vector is independent of later stores by
  // other threads.
  bool find(const std::string& key, std::vector<Json>& out) {
    std::lock_guard guard(lock_);
    return rows_.find(key, out);
  }
  void store(const std::string& key, const std::vector<Json>& rows) {
    std::lock_guard guard(lock_);
    rows_.store(key, rows);
  }
  std::size_t size() {
    std::lock_guard guard(lock_);
    return rows_.size();
  }
  void clear() {
    std::lock_guard guard(lock_);
    rows_.clear();
  }

 private:
  std::mutex lock_;
  dictionary::RowCache rows_{kCacheSize};
};

ResultCache& cache() {
  // Built on first use; C++ makes that initialization happen once even when several threads arrive
  // together.
  static ResultCache instance;
  return instance;
}

void check_query(std::string_view query, int limit) {
  // The order matters: the UTF-8 check comes before the length is measured, and a failed test
  // skips the rest. An empty query passes here and is handled in lookup().
  bool good = limit >= 1 && limit <= 20 && text::valid_utf8(query) &&
              text::length(query) <= kMaxQuery &&
              std::none_of(query.begin(), query.end(), [](char c) {
                // As a signed char, the bytes of Korean text would be negative and count as below
                // 32. Unsigned they are 128 or more and pass, while a tab (9) is refused.
                auto byte = static_cast<unsigned char>(c);
                return byte < 32 || byte == 127;
              });
  if (!good) throw ValueError(kBadQuery);
}

// A text member of settings, or its default when missing.
std::string setting(const Json& settings, const char* name, const char* fallback) {
  auto found = settings.find(name);
  // Only a missing member takes the default; one that is present but not text, null included, is
  // an error.
  if (found == settings.end()) return fallback;
  if (!found->is_string()) throw ValueError(kBadSettings);
  return found->get<std::string>();
}

struct Effective {
  std::string role, language, specialty, mode;
};

// An empty object gives physician, "ko", "internal-medicine" and "all". Specialty and mode are
// checked for both roles, so a bad specialty fails a pharmacist's lookup too, although that search
// does not use it.
Effective read_settings(const Json& settings) {
  if (!settings.is_object()) throw ValueError(kBadSettings);
  Effective e;
  e.role = setting(settings, "role", "physician");
  bool pharmacist = e.role == "pharmacist";
  e.language = pharmacist ? setting(settings, "pharmacy_language", "ko")
                          : setting(settings, "language", "ko");
  e.specialty = setting(settings, "specialty", "internal-medicine");
  e.mode = setting(settings, "pharmacy_mode", "all");
  bool known_specialty = false;
  for (const Json& profile : client_terms::profiles())
    if (profile["id"] == e.specialty) known_specialty = true;
  if ((e.role != "physician" && !pharmacist) ||
      (e.language != "ko" && e.language != "en" && e.language != "both") ||
      !client_terms::is_mode(e.mode) || !known_specialty)
    throw ValueError(kBadSettings);
  return e;
}

std::string member_text(const Json& row, const char* name) {
  auto found = row.find(name);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::vector<Candidate> lookup(std::string_view query, const Json& settings, int limit) {
  check_query(query, limit);
  // A query with nothing left after normalizing returns before the settings are read, so bad
  // settings raise no error in that case.
  if (client_terms::normalized(query).empty()) return {};
  Effective e = read_settings(settings);
  Json excluded_value = settings.contains("excluded") ? settings["excluded"] : Json::array();
  Json excluded = client_terms::excluded_words(excluded_value);
  std::set<std::string> excluded_set;
  for (const Json& word : excluded)
    excluded_set.insert(word.get<std::string>());

  // The store's generation is part of the cache key below, so rows found under another generation
  // no longer match.
  autocomplete_store::ThreadConnection handle = autocomplete_store::connection();
  // Everything the result depends on; letter case of the query included.
  std::string key =
      json::dump_compact(Json::array({handle.generation, std::string(query), e.role, e.language,
                                      e.specialty, e.mode, excluded, limit}));
  std::vector<Json> rows;
  if (cache().find(key, rows)) return rows;

  // Asks for more rows than needed, since duplicates and excluded words are dropped afterwards.
  // Limit 10 with 5 excluded words gives 45, raised to 80; limit 20 with 30 gives 150; limit 20
  // with 2000 gives 6060, cut to 3200.
  int take = static_cast<int>(std::min<std::size_t>(
      3200, std::max<std::size_t>(80, (static_cast<std::size_t>(limit) + excluded.size()) * 3)));
  std::vector<Json> found = e.role == "pharmacist"
                                ? pharmacy(handle.db, query, e.language, e.mode, take)
                                : clinical(handle.db, query, e.specialty, e.language, take);

  std::set<std::string> seen;
  for (Json& row : found) {
    std::string display_key = client_terms::normalized(member_text(row, "display"));
    // The first row with a given normalized display text wins, so the search's order is kept. An
    // excluded word removes a row when it equals the whole display, Korean or English text, not
    // just a part of it.
    if (seen.count(display_key) || excluded_set.count(display_key) ||
        excluded_set.count(client_terms::normalized(member_text(row, "korean"))) ||
        excluded_set.count(client_terms::normalized(member_text(row, "english"))))
      continue;
    seen.insert(display_key);
    rows.push_back(std::move(row));
    if (rows.size() >= static_cast<std::size_t>(limit)) break;
  }
  // Empty results are stored as well, so repeating a query without matches skips the search.
  cache().store(key, rows);
  return rows;
}

void warm_up() {
  // Opens the connection ahead of the first real query; the lookup then runs one pharmacy search
  // and leaves its rows in the cache. Errors from either step reach the caller.
  autocomplete_store::connection();
  lookup("타이레놀", Json{{"role", "pharmacist"}}, 10);
}

std::size_t cached_results_for_testing() {
  return cache().size();
}

void clear_cache_for_testing() {
  cache().clear();
}

}  // namespace velmora::autocomplete_local
