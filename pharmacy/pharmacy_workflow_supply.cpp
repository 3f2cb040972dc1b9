/*
 * Fetches supply notices from the knowledge service and, given watch words, filters them on this
 * side. The filter needs the whole search result, so supply_notices walks the remaining server
 * pages within a page and a time limit, keeps the matching notices, sorts them and cuts its own
 * page out of the sorted list. Matching uses the same fold as the saved watch words. A separate
 * helper shortens a product name into a search text.
 */
#include "pharmacy/pharmacy_workflow_supply.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "knowledge/catalog_browse.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/knowledge_client_shared.h"
#include "pharmacy/pharmacy_workflow_preferences.h"

namespace velmora::pharmacy_workflow {

constinit const std::string_view SUPPLY_SOURCE = "https://nedrug.mfds.go.kr/pbp/CCBAF10";

namespace {

std::atomic<double (*)()> clock_override{nullptr};

double now() {
  // The pointer is loaded once, so the one tested is the one called even if another thread resets
  // it in between.
  if (auto clock = clock_override.load()) return clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Json fetch(const std::string& query, const std::string& kind, const Json& page) {
  return knowledge_client::page_result(knowledge_client::client()->call(
      "supply", Json{{"query", query}, {"kind", kind}, {"page", page}}));
}

// The reference points into notice, which must outlive its use.
const std::string& text_member(const Json& notice, const char* name) {
  if (!notice.is_object() || !notice.contains(name)) throw KeyError(name);
  if (!notice[name].is_string()) throw TypeError(std::string(name) + " is not text");
  return notice[name].get_ref<const std::string&>();
}

// The id as a digit string without leading zeros, for numeric comparison.
std::string id_key(const Json& notice) {
  if (!notice.contains("id")) throw KeyError("id");
  const Json& id = notice["id"];
  std::string digits;
  // Negative numbers, fractions and other types leave digits empty and are refused below.
  if (id.is_number_unsigned() || (id.is_number_integer() && id.get<std::int64_t>() >= 0))
    digits = id.dump();
  else if (id.is_string())
    digits = id.get<std::string>();
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw ValueError("공급 안내 번호를 확인하지 못했습니다.");
  // At least one digit stays: "007" becomes "7" and "000" becomes "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return digits;
}

// Without leading zeros the shorter number is the smaller one, so "99" comes before "100" and ids
// of any length compare without overflow.
bool id_less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// True when a digit at i is followed, after optional spaces, by a unit. In "500mg" the last 0
// matches. Four characters are enough for the longest unit in the list; i must be inside s.
bool dose_at(const std::u32string& s, std::size_t i) {
  if (!text::is_decimal(s[i])) return false;
  std::size_t j = i + 1;
  while (j < s.size() && text::is_space(s[j]))
    ++j;
  std::u32string rest = s.substr(j, 4);
  for (char32_t& c : rest)
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  for (std::u32string_view unit :
       {U"mg", U"g", U"ml", U"밀리그램", U"그램", U"밀리리터", U"단위", U"%"})
    if (std::u32string_view(rest).substr(0, unit.size()) == unit) return true;
  return false;
}

}  // namespace

void set_supply_clock_for_testing(double (*clock)()) {
  clock_override = clock;
}

Json supply_notices(const std::string& query, const std::string& kind, const Json& watchwords,
                    const Json& page) {
  Json requested = page.is_null() ? Json(0) : page;
  Json first = fetch(query, kind, requested);
  // Null means no filter. An empty list goes on and matches nothing, so it gives a count of 0.
  if (watchwords.is_null()) return first;

  std::vector<Json> rows;
  if (first.contains("rows"))
    for (const Json& row : first["rows"])
      rows.push_back(row);
  std::int64_t pages = first["pages"].get<std::int64_t>();
  std::int64_t own = first["page"].get<std::int64_t>();
  double started = now();
  bool stopped = false;
  for (std::int64_t i = 0; i < pages; ++i) {
    // The requested page is already in rows; fetching it again would list its notices twice.
    if (i == own) continue;
    // Checked before each further request, so a running one is not interrupted. Exactly 51 pages
    // end the loop normally, without the stopped mark.
    if (i >= SUPPLY_WALK_PAGES || now() - started > SUPPLY_WALK_SECONDS) {
      stopped = true;
      break;
    }
    Json more = fetch(query, kind, i);
    if (more.contains("rows"))
      for (const Json& row : more["rows"])
        rows.push_back(row);
  }

  std::vector<std::string> folded;
  for (const Json& w : watchwords)
    if (w.is_string()) folded.push_back(fold(w.get<std::string>()));
  struct Kept {
    std::string date, id;
    Json notice;
  };
  std::vector<Kept> kept;
  for (Json& notice : rows) {
    // fold removes white space on both sides, so the word "비타 민" finds "비타민". A notice without
    // name or ingredient text ends the whole call with an exception.
    std::string haystack =
        fold(text_member(notice, "name") + " " + text_member(notice, "ingredient"));
    bool match = std::any_of(folded.begin(), folded.end(), [&](const std::string& w) {
      return haystack.find(w) != std::string::npos;
    });
    if (match) kept.push_back({"", "", std::move(notice)});
  }
  // Date and id are read for matches only, so a flaw there in another notice does no harm. Doing
  // it before the sort lets the comparison work on ready keys.
  for (Kept& k : kept) {
    k.date = text_member(k.notice, "date");
    k.id = id_key(k.notice);
  }
  // Dates are compared as text, later first; on the same date the higher id comes first, and equal
  // pairs keep their order of arrival.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.date != b.date) return a.date > b.date;
    return id_less(b.id, a.id);
  });

  Json view = catalog_browse::bounds(requested, std::int64_t(kept.size()));
  // Starts from the first reply to keep its other members; the page figures, count and rows are
  // then replaced by those of the filtered list.
  Json result = first;
  for (auto& [key, value] : view.items())
    result[key] = value;
  result["count"] = kept.size();
  Json page_rows = Json::array();
  // Page 2 starts at index 200; end is exclusive.
  std::int64_t from = view["page"].get<std::int64_t>() * 100, to = view["end"].get<std::int64_t>();
  for (std::int64_t i = from; i < to; ++i)
    page_rows.push_back(kept[std::size_t(i)].notice);
  result["rows"] = std::move(page_rows);
  // Counts over part of the search must not pass for the whole answer.
  if (stopped) {
    result["incomplete"] = true;
    result["message"] = SUPPLY_WALK_STOPPED;
  }
  return result;
}

std::string supply_product_query(std::string_view name) {
  std::string text = text::strip(name);
  if (text.find('(') != std::string::npos && !text.empty() && text.back() == ')') {
    std::size_t open = text.find('(');
    std::string before = text.substr(0, open);
    std::u32string rest = text::to_u32(std::string_view(text).substr(open + 1));
    bool dose = false;
    for (std::size_t i = 0; i < rest.size() && !dose; ++i)
      dose = dose_at(rest, i);
    // "가나정(수출용)" becomes "가나정", while "가나정(500mg)" stays whole. A name that starts with the
    // bracket also stays, as the query would otherwise be empty.
    if (!text::strip(before).empty() && !dose) text = text::strip(before);
  }
  return text::cut(text, 100);
}

}  // namespace velmora::pharmacy_workflow
