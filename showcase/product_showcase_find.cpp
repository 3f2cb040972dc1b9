// The product list behind the showcase page: nine tests in a fixed order, the
// query predicate last, over the order the gate computed once.
#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>
#include <tuple>

#include "foundation/text.h"
#include "showcase/product_showcase.h"
#include "showcase/showcase_medicines.h"

namespace velmora::product_showcase {
namespace {

bool by_name(const ShowcaseProduct* a, const ShowcaseProduct* b) {
  return std::tie(a->manufacturer_name, a->name, a->id) <
         std::tie(b->manufacturer_name, b->name, b->id);
}

}  // namespace

std::string local_date() {
  static std::mutex guard;  // std::localtime shares one buffer
  const std::time_t now = std::time(nullptr);
  char text[16] = {};
  std::lock_guard<std::mutex> hold(guard);
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

std::vector<const ShowcaseProduct*> find(const ShowcaseCatalog& catalog, const Filters& filters) {
  const std::string today = filters.today.empty() ? local_date() : filters.today;
  const std::string trimmed = text::strip(filters.query);
  std::optional<showcase_medicines::Matcher> predicate;
  if (!trimmed.empty()) predicate = showcase_medicines::matcher(filters.query);

  std::vector<const ShowcaseProduct*> hits;
  const std::vector<const ShowcaseProduct*>* candidates = &catalog._ordered;
  if (catalog._ordered.empty() && !catalog.products.empty()) {
    // A catalog put together without the gate: its rows in stored order.
    for (const ShowcaseProduct& row : catalog.products)
      hits.push_back(&row);
    candidates = &hits;
  }
  if (auto code = catalog._by_code.find(trimmed);
      code != catalog._by_code.end() && !code->second.empty()) {
    hits = code->second;
    std::sort(hits.begin(), hits.end(), by_name);
    candidates = &hits;
  }

  // Which search key the predicate reads, to fetch it ahead.
  bool reads_search = false, reads_initials = false;
  if (predicate)
    for (const showcase_medicines::Matcher::Term& term : predicate->terms())
      (term.kind == showcase_medicines::Matcher::Kind::initial ? reads_initials : reads_search) =
          true;

  std::vector<const ShowcaseProduct*> kept;
  // The sorted view visits the rows out of their stored order, so each row
  // would cost a wait on memory: the row's first cache line (the fields read
  // here) is fetched a few rows ahead, and the search text, once its row is
  // in, half as far ahead.
  constexpr std::size_t AHEAD = 16;
  const std::vector<const ShowcaseProduct*>& rows = *candidates;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + AHEAD < rows.size()) __builtin_prefetch(rows[i + AHEAD]);
    if (predicate && i + AHEAD / 2 < rows.size()) {
      const ShowcaseProduct* next = rows[i + AHEAD / 2];
      if (reads_search) __builtin_prefetch(next->_search.data());
      if (reads_initials) __builtin_prefetch(next->_initials.data());
    }
    const ShowcaseProduct* row = rows[i];
    if (row->section != filters.section) continue;
    if (row->audience != filters.role && row->audience != "both") continue;
    if (!catalog.demo && row->expires < today) continue;
    if (!filters.category.empty() && row->category != filters.category) {
      const auto& groups = row->medicine.groups;
      if (std::find(groups.begin(), groups.end(), filters.category) == groups.end()) continue;
    }
    if (!filters.manufacturer.empty() && row->manufacturer != filters.manufacturer) continue;
    if (!filters.classification.empty() && row->classification != filters.classification) continue;
    if (!filters.form.empty() && row->medicine.form != filters.form) continue;
    if (filters.saved && !filters.saved->contains(row->id.str())) continue;
    if (predicate && !(*predicate)(*row)) continue;
    kept.push_back(row);
  }
  return kept;
}

}  // namespace velmora::product_showcase
