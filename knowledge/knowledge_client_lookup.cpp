/*
 * Answers a search by collecting pages of the "terms" route into one list of suggestions, without
 * duplicates and excluded words. lookup passes the search to an installed replacement, or else to
 * service_lookup, which checks the query, builds the payload from the preferences and asks for
 * page after page until a limit, a short page or the time budget ends it. The replacement and the
 * test clock are shared by all threads, each behind its own mutex.
 */
#include "knowledge/knowledge_client_lookup.h"

#include <chrono>
#include <mutex>
#include <set>

#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "knowledge/knowledge_client_shared.h"

namespace velmora::knowledge_client {
namespace {

const char* const kBadRow = "검색 결과 형식을 확인할 수 없습니다.";
// A page with fewer rows than this is taken as the last one, and one with more is refused.
constexpr int kPageRows = 20;
constexpr int kLastPage = 50;
// Seconds for the whole search, compared only between pages.
constexpr double kBudget = 2.5;

std::mutex clock_mutex;
std::function<double()> clock_override;

std::mutex replacement_mutex;
LookupFunction replacement;

double now() {
  {
    std::lock_guard lock(clock_mutex);
    // The override runs with clock_mutex held, so it must not call back into
    // set_lookup_clock_for_testing.
    if (clock_override) return clock_override();
  }
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool has_control(std::string_view s) {
  for (char32_t c : text::to_u32(s))
    if (c < 0x20) return true;
  return false;
}

std::string member_text(const Json& prefs, const char* name, const char* fallback) {
  if (prefs.is_object())
    if (auto it = prefs.find(name); it != prefs.end() && it->is_string())
      return it->get<std::string>();
  return fallback;
}

// One bad row refuses the whole page. Only display is required here; the other texts are checked
// by service_lookup.
void check_page(const Json& data) {
  if (!data.is_array() || data.size() > kPageRows) throw KnowledgeError(kBadRow);
  for (const Json& row : data) {
    if (!row.is_object()) throw KnowledgeError(kBadRow);
    auto display = row.find("display");
    if (display == row.end() || !display->is_string()) throw KnowledgeError(kBadRow);
    const std::string& s = display->get_ref<const std::string&>();
    if (text::length(s) > 1000 || has_control(s)) throw KnowledgeError(kBadRow);
  }
}

// An absent member counts as empty text. A member of another type would make get_ref throw, so the
// caller checks the types first.
std::string normalized_member(const Json& row, const char* name) {
  auto it = row.find(name);
  return client_terms::normalized(it == row.end() ? "" : it->get_ref<const std::string&>());
}

Json service_lookup(const Json& query, const Json& preferences, int limit);

}  // namespace

// Returns the previous function so that a caller can put it back; an empty one restores the
// service.
LookupFunction replace_lookup(LookupFunction next) {
  std::lock_guard lock(replacement_mutex);
  std::swap(replacement, next);
  return next;
}

Json lookup(const Json& query, const Json& preferences, int limit) {
  LookupFunction in_place;
  {
    // Copied under the lock and called outside it, so a slow search blocks nobody and a
    // replacement may itself call replace_lookup.
    std::lock_guard lock(replacement_mutex);
    in_place = replacement;
  }
  return in_place ? in_place(query, preferences, limit) : service_lookup(query, preferences, limit);
}

void set_lookup_clock_for_testing(std::function<double()> clock) {
  std::lock_guard lock(clock_mutex);
  clock_override = std::move(clock);
}

namespace {

Json service_lookup(const Json& query, const Json& preferences, int limit) {
  // Nothing typed is an empty result and costs no request; other unusable queries are a
  // ValueError.
  if (query.is_null() || (query.is_string() && query.get_ref<const std::string&>().empty()))
    return Json::array();
  if (!query.is_string() || text::length(query.get_ref<const std::string&>()) > 100 ||
      has_control(query.get_ref<const std::string&>()))
    throw ValueError("짧은 검색어 한 개를 입력하세요.");
  std::string role = member_text(preferences, "role", "physician");
  bool pharmacist = role == "pharmacist";
  // Normalized like the row texts below, so both sides are compared in the same form.
  std::set<std::string> excluded;
  if (preferences.is_object())
    if (auto it = preferences.find("excluded"); it != preferences.end() && it->is_array())
      for (const Json& w : *it)
        if (w.is_string()) excluded.insert(client_terms::normalized(w.get<std::string>()));
  // The pharmacist role reads its own language and mode settings; the physician role always
  // searches with mode "all".
  Json payload{{"query", query},
               {"role", role},
               {"specialty", member_text(preferences, "specialty", "internal-medicine")},
               {"language", pharmacist ? member_text(preferences, "pharmacy_language", "ko")
                                       : member_text(preferences, "language", "ko")},
               {"mode", pharmacist ? member_text(preferences, "pharmacy_mode", "all") : "all"}};

  Json result = Json::array();
  std::set<std::string> seen;
  double started = now();
  for (int page = 0; page <= kLastPage; ++page) {
    // The first page is requested whatever the time. If page 1 returns 2.6 seconds after the
    // start, page 2 is not requested and the rows so far are the result.
    if (page > 0 && now() - started > kBudget) break;
    Json request = payload;
    request["page"] = page;
    // A failure on a later page also ends the search with its exception, and the rows already
    // collected are lost.
    Json data = client()->call("terms", request);
    check_page(data);
    for (const Json& row : data) {
      for (const char* name : {"display", "korean", "english"})
        if (row.contains(name) && !row[name].is_string()) throw KnowledgeError(kBadRow);
      std::string key = normalized_member(row, "display");
      // The first row with a given normalized display wins. An excluded word removes a row when it
      // equals any of its three names.
      if (seen.count(key) || excluded.count(key) ||
          excluded.count(normalized_member(row, "korean")) ||
          excluded.count(normalized_member(row, "english")))
        continue;
      seen.insert(key);
      Json suggestion = Json::object();
      // Copies only these members, and only where they are text, so other fields of a reply do not
      // reach the caller.
      for (const char* name :
           {"display", "korean", "english", "source", "code", "category", "id", "version"})
        if (row.contains(name) && row[name].is_string()) suggestion[name] = row[name];
      if (pharmacist) suggestion["pharmacy"] = true;
      result.push_back(std::move(suggestion));
      if (int(result.size()) >= limit) return result;
    }
    // A full last page leads to one more request, whose empty reply ends the loop here.
    if (data.size() < kPageRows) break;
  }
  return result;
}

}  // namespace

}  // namespace velmora::knowledge_client
