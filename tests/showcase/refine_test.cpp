// The list re-filtered on a keystroke: the earlier rows are filtered again
// only when the new query cannot bring back a row the earlier one dropped,
// and the result is always the one the whole catalog gives.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "showcase/product_showcase.h"
#include "showcase/product_showcase_refine.h"
#include "tests/showcase/catalog_fixture.h"

namespace velmora::product_showcase {
namespace {

std::vector<std::string> ids(const std::vector<const ShowcaseProduct*>& rows) {
  std::vector<std::string> out;
  for (const ShowcaseProduct* row : rows)
    out.push_back(row->id);
  return out;
}

// Gloves whose sizes tell the numbers apart (one for pharmacists only), a mask that mentions 니트릴
// (and ㄴ트) but does not begin with ㄴ and expires on 2025-06-01, two medicines that carry an item
// code and a syrup that only mentions it.
std::shared_ptr<const ShowcaseCatalog> shelf(const std::string& glove_name = "니트릴 장갑") {
  Json data = velmora::testing::real_catalog();
  const Json glove = data["products"][0], nadol = data["products"][1];
  Json& rows = data["products"];
  rows[0]["name"] = glove_name;
  rows[0]["specification"] = "5 mm";
  auto add = [&](const Json& base, const Json& changes) {
    Json row = base;
    row.update(changes);
    rows.push_back(row);
  };
  add(glove, {{"id", "glove-50"}, {"name", "니트릴 장갑 대형"}, {"specification", "50 mm"}});
  add(glove, {{"id", "glove-55"},
              {"name", "라텍스 장갑"},
              {"specification", "5.5 mm"},
              {"audience", "pharmacist"}});
  add(glove, {{"id", "mask-1"},
              {"name", "마스크"},
              {"summary", "니트릴 끈, 초성 ㄴ트 표기"},
              {"category", "소독·위생용품"},
              {"expires", "2025-06-01"}});
  add(nadol, {{"id", "nadol-gen"},
              {"name", "나돌 제네릭"},
              {"manufacturer", "hanbit"},
              {"audience", "both"},
              {"medicine", {{"item_code", "200012345"}, {"form", "캡슐"}}}});
  add(nadol, {{"id", "cough-1"},
              {"name", "기침 시럽"},
              {"summary", "200012345 와 같은 성분"},
              {"medicine", {{"item_code", "200099999"}, {"form", "액제·시럽"}}}});
  return std::make_shared<const ShowcaseCatalog>(validate(data));
}

TEST(Refine, WhichQueriesOnlyNarrow) {
  struct Case {
    const char* wider;
    const char* narrower;
    bool narrows;
  };
  for (const Case& c : {
           Case{"", "니", true},
           Case{" ", "니트릴", true},
           Case{"니", "니트", true},
           Case{"니트릴", "니트릴 ", true},
           Case{"니트릴", "니트릴 장", true},
           Case{"트릴", "니트릴", true},
           Case{"니트릴 장", "장 니트릴", true},
           Case{"니트", "니", false},
           Case{"니트릴", "", false},
           Case{"장갑", "마스크", false},
           Case{"ㄴ", "ㄴㅌ", true},
           Case{"ㄴㅌ", "ㄴ", false},
           Case{"ㄴ", "니", false},
           Case{"5", "50", false},
           Case{"5", "5 mm", true},
           Case{"5", "5.", true},
           Case{"5.", "5.5", false},
           Case{"NITRILE", "nitrile glove", true},
       }) {
    EXPECT_EQ(narrows(c.wider, c.narrower), c.narrows)
        << "'" << c.wider << "' -> '" << c.narrower << "'";
  }
}

// Each sequence is typed into one list; after every step the list equals a
// fresh find() over the whole catalog.
TEST(Refine, EveryStepGivesWhatTheWholeCatalogGives) {
  auto query = [](const char* text, Filters base = {}) {
    base.query = text;
    if (base.today.empty()) base.today = "2025-06-01";
    return base;
  };
  const Filters medicines = {.section = "medicines"};
  const std::vector<std::pair<const char*, std::vector<Filters>>> sequences = {
      {"grow",
       {query(""), query("니"), query("니트"), query("니트릴"), query("니트릴 "),
        query("니트릴 장"), query("니트릴 장갑 대")}},
      {"shrink", {query("니트릴 장갑 대"), query("니트릴 장"), query("니트릴"), query("니")}},
      {"replace", {query("장갑"), query("마스크"), query("장갑")}},
      {"numbers", {query("5"), query("50"), query("5"), query("5."), query("5.5"), query("5 mm")}},
      {"initials", {query("ㄴ"), query("ㄴㅌ"), query("니"), query("ㄴ"), query("ㄴ트")}},
      {"item code",
       {query("", medicines), query("200012345", medicines), query("2000", medicines),
        query("200012345", medicines), query("200012345 시럽", medicines),
        query("200012345", medicines)}},
      // Each step changes one filter and most go back, so a filter the
      // list forgot would leave rows out.
      {"other filters",
       {query("장갑"), query("장갑", {.category = "장갑·보호용품"}),
        query("장갑", {.category = "소독·위생용품"}), query("장갑 대"),
        query("장갑", {.saved = std::set<std::string>{"glove-55"}}),
        query("장갑", {.saved = std::set<std::string>{"glove-55", "glove-50"}}), query("장갑"),
        query("장갑", {.section = "medicines"}), query("장갑"),
        query("장갑", {.role = "physician"}), query("장갑"),
        query("장갑", {.manufacturer = "seoul"}), query("장갑"),
        query("장갑", {.classification = "otc"}), query("장갑"), query("장갑", {.form = "정제"}),
        query("장갑")}},
      {"another day",
       {query("마스크", {.today = "2025-06-01"}), query("마스크 니", {.today = "2025-06-02"}),
        query("", {.today = "2025-05-31"})}},
  };
  const auto catalog = shelf();
  for (const auto& [name, steps] : sequences) {
    IncrementalFind list;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " step " + std::to_string(i) + " '" + steps[i].query + "'");
      EXPECT_EQ(ids(list.find(catalog, steps[i])), ids(find(*catalog, steps[i])));
    }
  }
}

// A new catalog is filtered whole, even at the address of the old one.
TEST(Refine, ANewCatalogIsFilteredWhole) {
  IncrementalFind list;
  auto catalog = shelf();
  EXPECT_EQ(ids(list.find(catalog, {.query = "니트릴", .today = "2025-06-01"})),
            (std::vector<std::string>{"glove-100", "glove-50", "glove-55", "mask-1"}));
  catalog = shelf("니트릴 장갑 소형");
  EXPECT_EQ(ids(list.find(catalog, {.query = "니트릴 소형", .today = "2025-06-01"})),
            std::vector<std::string>{"glove-100"});
  EXPECT_EQ(ids(list.find(nullptr, {.query = "니트릴 소형"})), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora::product_showcase
