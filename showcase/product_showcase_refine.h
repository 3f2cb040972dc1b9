#pragma once
// The showcase list re-filtered on a keystroke. A query that only adds to
// the one before (a longer word, one more word) can keep no row the earlier
// query dropped, and find() keeps its candidates' order, so the earlier rows
// are filtered again instead of the whole catalog. The result is always the
// one find() gives.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "showcase/product_showcase.h"

namespace velmora::product_showcase {

// True when every row that the query narrower accepts is accepted by wider:
// each term of wider is implied by a term of narrower (a text term inside a
// longer one, initial consonants that a longer run begins with, an equal
// number). An empty wider query accepts every row.
bool narrows(std::string_view wider, std::string_view narrower);

class IncrementalFind {
 public:
  // find(*catalog, filters), from the previous result when only the query
  // changed, and narrowed; filters.today empty means today's local date.
  std::vector<const ShowcaseProduct*> find(const std::shared_ptr<const ShowcaseCatalog>& catalog,
                                           Filters filters);

 private:
  // The catalog is watched, not kept: a new catalog at the same address is a
  // different one.
  std::weak_ptr<const ShowcaseCatalog> catalog_;
  std::optional<Filters> filters_;
  std::vector<const ShowcaseProduct*> rows_;
};

}  // namespace velmora::product_showcase
