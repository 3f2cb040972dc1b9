// The lookup over the imported Excel lists and the operator's list.
#include <algorithm>
#include <set>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "dictionary/priority_terms_state.h"
#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"

namespace velmora::priority_terms {
namespace {

constexpr std::size_t kMaxQuery = 100;

// A missing member gives the fallback; one that is present but not text is an error.
std::string text_member(const Json& settings, const char* name, const char* fallback) {
  if (!settings.is_object()) return fallback;
  auto found = settings.find(name);
  if (found == settings.end()) return fallback;
  if (!found->is_string()) throw ValueError("Unknown priority list role");
  return found->get<std::string>();
}

// More lenient than client_terms::excluded_words: wrong types are skipped instead of refused, so
// damaged settings do not stop a lookup.
std::set<std::string> excluded_of(const Json& settings) {
  std::set<std::string> out;
  if (!settings.is_object()) return out;
  auto found = settings.find("excluded");
  if (found == settings.end() || !found->is_array()) return out;
  for (const Json& word : *found)
    if (word.is_string()) out.insert(client_terms::normalized(word.get_ref<const std::string&>()));
  return out;
}

// _lookup: the operator's rows for the query; called with the lock held.
std::vector<Json> operator_rows(std::string_view query, const Json& settings, int limit) {
  std::string a = client_terms::normalized(query);
  // The length is measured after normalising, and an empty query gives no rows rather than the
  // whole list.
  if (a.empty() || text::length(a) > kMaxQuery) return {};
  std::filesystem::path path = source(text_member(settings, "role", "physician"));
  // The error text is for status(); a broken file still serves its last good entries.
  Snapshot list = snapshot(path);
  std::set<std::string> excluded = excluded_of(settings);

  // Taken from the ordered set, so the same excluded words give the same cache key in whatever
  // order the settings list them.
  Json sorted_excluded = Json::array();
  for (const std::string& word : excluded)
    sorted_excluded.push_back(word);
  // The path's bytes stay apart: they need not be UTF-8, which JSON text must be.
  std::string key = json::dump_compact(Json::array({a, sorted_excluded, limit})) + '\0' +
                    platform::path_text(path);
  detail::State& s = detail::state();
  std::vector<Json> rows;
  // Has to come after snapshot(), which clears the stored results when the file has changed; asked
  // earlier, this could return rows of the old list.
  if (s.results.find(key, rows)) return rows;

  const std::vector<std::string>& keys = *list.keys;
  // U+10FFFF is the highest code point, so the range from a to this end holds the keys that begin
  // with a. For "as" it covers "as" and "aspirin" but not "at".
  const std::string end = a + text::from_code_point(U'\U0010FFFF');
  auto first = std::lower_bound(keys.begin(), keys.end(), a);
  auto last = std::upper_bound(first, keys.end(), end);
  std::vector<const Entry*> range;
  for (auto it = first; it != last; ++it)
    range.push_back(&(*list.entries)[it - keys.begin()]);
  // Priority outranks exactness; then the exact input, then the file's order.
  std::stable_sort(range.begin(), range.end(), [&](const Entry* x, const Entry* y) {
    // For the query "asp", "aspirin" with priority 1 comes before "asp" with priority 5; at equal
    // priority "asp" comes first.
    if (x->priority != y->priority) return x->priority < y->priority;
    bool x_exact = x->key == a, y_exact = y->key == a;
    if (x_exact != y_exact) return x_exact;
    return x->row < y->row;
  });
  std::set<std::string> taken;
  for (const Entry* entry : range) {
    // std::max keeps a negative limit from turning into a huge unsigned number; zero or less gives
    // no rows.
    if (rows.size() >= static_cast<std::size_t>(std::max(limit, 0))) break;
    std::string completion = client_terms::normalized(entry->completion);
    // Exclusion compares whole normalised texts, not parts of them. The range is already ranked,
    // so of several entries with the same completion the best-placed one stays.
    if (excluded.count(completion) || excluded.count(entry->key) || taken.count(completion))
      continue;
    taken.insert(completion);
    rows.push_back(Json{{"display", entry->completion},
                        {"source", "운영자 지정 우선 용어"},
                        {"priority_term", true},
                        {"category", "지정 용어"}});
  }
  // An empty result is stored as well, so a repeated query without matches skips the search.
  s.results.store(key, rows);
  return rows;
}

// Rows without a text "display" all get the empty key, so lookup keeps only the first of them.
std::string display_key(const Json& row) {
  auto found = row.is_object() ? row.find("display") : row.end();
  if (!row.is_object() || found == row.end() || !found->is_string()) return {};
  return client_terms::normalized(found->get_ref<const std::string&>());
}

}  // namespace

void set_excel_provider(ExcelProvider provider) {
  detail::State& s = detail::state();
  std::lock_guard guard(s.lock);
  s.excel = std::move(provider);
}

std::vector<Json> lookup(std::string_view query, const Json& settings, int limit) {
  detail::State& s = detail::state();
  // Held for the whole call, the Excel lookup included: this lock, then Excel's.
  std::lock_guard guard(s.lock);
  // Outside the try block below, so an invalid source setting reaches the caller instead of
  // counting as no Excel rows.
  std::string mode = source_mode(settings);
  std::vector<Json> excel;
  if (mode != "builtin" && s.excel) {
    try {
      excel = s.excel(std::string(query), settings, limit);
    } catch (const OsError&) {
      excel.clear();
    } catch (const ValueError&) {
      excel.clear();
    } catch (const KeyError&) {
      excel.clear();
    } catch (const TypeError&) {
      excel.clear();
    }
  }
  std::vector<Json> operators;
  if (mode != "excel") operators = operator_rows(query, settings, limit);

  std::vector<Json> out;
  std::set<std::string> taken;
  // Excel rows go first and so win over an operator row with the same display. Each source was
  // asked for the full limit, so operator rows fill what is left: with limit 10, 7 distinct Excel
  // rows and 5 distinct operator rows of which 1 repeats an Excel row, 3 operator rows are added.
  for (std::vector<Json>* group : {&excel, &operators}) {
    for (Json& row : *group) {
      if (out.size() >= static_cast<std::size_t>(std::max(limit, 0))) return out;
      std::string key = display_key(row);
      if (taken.count(key)) continue;
      taken.insert(key);
      out.push_back(std::move(row));
    }
  }
  return out;
}

}  // namespace velmora::priority_terms
