#include "showcase/product_showcase_refine.h"

#include <algorithm>
#include <tuple>

#include "foundation/text.h"
#include "showcase/showcase_medicines.h"

namespace velmora::product_showcase {
namespace {

using Term = showcase_medicines::Matcher::Term;
using Kind = showcase_medicines::Matcher::Kind;

// A row that passes narrower passes wider. Terms are tested on the same
// folded search texts, so a longer text holds the shorter one.
bool implies(const Term& narrower, const Term& wider) {
  if (narrower.kind != wider.kind) return false;
  switch (wider.kind) {
    case Kind::text:
      return narrower.value.find(wider.value) != std::string::npos;
    case Kind::initial:
      return narrower.value.starts_with(wider.value);
    case Kind::number:
      // "5" stands alone in "5 mg" but not in "50 mg": only the same number.
      return narrower.value == wider.value;
  }
  return false;
}

// An item code the catalog knows limits find() to that code's rows.
bool item_code(const ShowcaseCatalog& catalog, std::string_view query) {
  const auto found = catalog._by_code.find(text::strip(query));
  return found != catalog._by_code.end() && !found->second.empty();
}

bool same_but_query(const Filters& a, const Filters& b) {
  return std::tie(a.section, a.role, a.category, a.manufacturer, a.saved, a.today, a.classification,
                  a.form) == std::tie(b.section, b.role, b.category, b.manufacturer, b.saved,
                                      b.today, b.classification, b.form);
}

}  // namespace

bool narrows(std::string_view wider, std::string_view narrower) {
  if (text::strip(wider).empty()) return true;
  const auto before = showcase_medicines::matcher(wider);
  const auto after = showcase_medicines::matcher(narrower);
  return std::all_of(before.terms().begin(), before.terms().end(), [&](const Term& term) {
    return std::any_of(after.terms().begin(), after.terms().end(),
                       [&](const Term& longer) { return implies(longer, term); });
  });
}

std::vector<const ShowcaseProduct*> IncrementalFind::find(
    const std::shared_ptr<const ShowcaseCatalog>& catalog, Filters filters) {
  // The date is fixed here, so a list kept across midnight is not narrowed.
  if (filters.today.empty()) filters.today = local_date();
  const bool refine = filters_ && catalog && catalog_.lock() == catalog &&
                      same_but_query(*filters_, filters) && !item_code(*catalog, filters_->query) &&
                      !item_code(*catalog, filters.query) &&
                      narrows(filters_->query, filters.query);
  if (refine) {
    if (!text::strip(filters.query).empty()) {
      const auto predicate = showcase_medicines::matcher(filters.query);
      std::erase_if(rows_, [&](const ShowcaseProduct* row) { return !predicate(*row); });
    }
  } else {
    rows_ =
        catalog ? product_showcase::find(*catalog, filters) : std::vector<const ShowcaseProduct*>();
  }
  catalog_ = catalog;
  filters_ = std::move(filters);
  return rows_;
}

}  // namespace velmora::product_showcase
