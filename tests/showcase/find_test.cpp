// The product list: the nine tests in their order, the item-code view and the
// order the gate computed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "showcase/product_showcase.h"
#include "tests/showcase/catalog_fixture.h"

namespace {

using namespace velmora;
using namespace velmora::product_showcase;

Json product(const Json& base, const Json& changes) {
  Json row = base;
  row.update(changes);
  return row;
}

// Seven rows around "today" 2025-06-01: two sections, three audiences, one
// expiring today and one yesterday, two medicines sharing an item code and a
// third that only mentions it.
Json shelf() {
  Json data = velmora::testing::real_catalog();
  const Json glove = data["products"][0], nadol = data["products"][1];
  Json& rows = data["products"];
  rows.push_back(product(glove, {{"id", "mask-10"},
                                 {"name", "덴탈 마스크"},
                                 {"audience", "physician"},
                                 {"expires", "2025-06-01"}}));
  rows.push_back(product(glove, {{"id", "gauze-5"},
                                 {"name", "거즈"},
                                 {"category", "주사·처치용품"},
                                 {"expires", "2025-05-31"}}));
  rows.push_back(product(glove, {{"id", "swab-1"},
                                 {"name", "알코올 솜"},
                                 {"summary", "소독용 솜"},
                                 {"manufacturer", "seoul"},
                                 {"supplier", "seoul"},
                                 {"category", "소독·위생용품"},
                                 {"audience", "pharmacist"}}));
  rows.push_back(product(
      nadol,
      {{"id", "nadol-gen"},
       {"name", "나돌 제네릭"},
       {"manufacturer", "hanbit"},
       {"supplier", "daon"},
       {"category", "감기·기침"},
       {"audience", "both"},
       {"medicine",
        {{"item_code", "200012345"}, {"groups", {"감기·기침", "해열·진통"}}, {"form", "캡슐"}}}}));
  rows.push_back(
      product(nadol, {{"id", "cough-1"},
                      {"name", "기침 시럽"},
                      {"summary", "200012345 와 같은 성분"},
                      {"category", "감기·기침"},
                      {"medicine", {{"item_code", "200099999"}, {"form", "액제·시럽"}}}}));
  return data;
}

std::vector<std::string> ids(const std::vector<const ShowcaseProduct*>& rows) {
  std::vector<std::string> out;
  for (const ShowcaseProduct* row : rows)
    out.push_back(row->id);
  return out;
}

class Find : public ::testing::Test {
 protected:
  std::vector<std::string> found(Filters filters) {
    if (filters.today.empty()) filters.today = "2025-06-01";
    return ids(find(catalog_, filters));
  }
  ShowcaseCatalog catalog_ = validate(shelf());
};

using Ids = std::vector<std::string>;

TEST_F(Find, SectionRoleAndExpiryInTheGatesOrder) {
  // Sorted by manufacturer name ("서울제약" before "한빛메디칼"), then name.
  EXPECT_EQ(found({}), (Ids{"swab-1", "glove-100"}));
  // White space only is no query at all.
  EXPECT_EQ(found({.query = " \t\u3000 "}), (Ids{"swab-1", "glove-100"}));
  // Expiring today is still listed; yesterday is not.
  EXPECT_EQ(found({.role = "physician"}), (Ids{"glove-100", "mask-10"}));
  EXPECT_EQ(found({.role = "physician", .today = "2025-05-31"}),
            (Ids{"gauze-5", "glove-100", "mask-10"}));
  EXPECT_EQ(found({.section = "medicines"}), (Ids{"cough-1", "nadol-500", "nadol-gen"}));
  EXPECT_EQ(found({.section = "medicines", .role = "physician"}), (Ids{"nadol-gen"}));
  EXPECT_EQ(found({.section = "books"}), Ids{});
}

TEST_F(Find, ADemoCatalogIgnoresExpiry) {
  Json data = shelf();
  data["demo"] = true;
  for (Json& row : data["products"]) {
    row["id"] = "demo-" + row["id"].get<std::string>();
    for (const char* name : {"url", "source_url", "reviewed", "review_note"})
      row.erase(name);
  }
  const ShowcaseCatalog demo = validate(data, {.demo = true});
  EXPECT_EQ(ids(find(demo, {.role = "physician", .today = "2030-01-01"})),
            (Ids{"demo-gauze-5", "demo-glove-100", "demo-mask-10"}));
}

TEST_F(Find, AKnownItemCodeGivesOnlyItsRows) {
  // Sorted by manufacturer although the code's own list is in file order, and
  // never the row that only mentions the digits.
  EXPECT_EQ(found({.section = "medicines", .query = "  200012345 "}),
            (Ids{"nadol-500", "nadol-gen"}));
  // The other tests still apply to the code's rows.
  EXPECT_EQ(found({.section = "medicines", .role = "physician", .query = "200012345"}),
            (Ids{"nadol-gen"}));
  EXPECT_EQ(found({.section = "supplies", .query = "200012345"}), Ids{});
  // A code nobody carries is an ordinary query over the whole catalog.
  EXPECT_EQ(found({.section = "medicines", .query = "200099998"}), Ids{});
  EXPECT_EQ(found({.section = "medicines", .query = "200099999"}), (Ids{"cough-1"}));
}

TEST_F(Find, CategoryManufacturerClassificationAndForm) {
  auto with = [&](Filters f) {
    f.section = "medicines";
    return found(f);
  };
  // A medicine group counts like the category.
  EXPECT_EQ(with({.category = "해열·진통"}), (Ids{"nadol-500", "nadol-gen"}));
  EXPECT_EQ(with({.category = "감기·기침"}), (Ids{"cough-1", "nadol-gen"}));
  EXPECT_EQ(with({.manufacturer = "hanbit"}), (Ids{"nadol-gen"}));
  EXPECT_EQ(with({.classification = "otc"}), (Ids{"cough-1", "nadol-500", "nadol-gen"}));
  EXPECT_EQ(with({.classification = "rx"}), Ids{});
  EXPECT_EQ(with({.form = "캡슐"}), (Ids{"nadol-gen"}));
  // Supplies rows have no form, so a form filter never keeps one.
  EXPECT_EQ(found({.form = "제형 미확인"}), Ids{});
  EXPECT_EQ(found({.category = "소독·위생용품"}), (Ids{"swab-1"}));
}

TEST_F(Find, SavedOnlyWhenGiven) {
  EXPECT_EQ(found({.saved = std::set<std::string>{}}), Ids{});
  EXPECT_EQ(found({.saved = std::set<std::string>{"glove-100", "nadol-500"}}), (Ids{"glove-100"}));
  EXPECT_EQ(found({.saved = std::nullopt}), (Ids{"swab-1", "glove-100"}));
}

TEST_F(Find, TheQueryRunsLastOnWhatIsLeft) {
  // Initial consonants, text and the number boundary of the medicine search.
  EXPECT_EQ(found({.section = "medicines", .query = "ㄴㄷ"}), (Ids{"nadol-500", "nadol-gen"}));
  EXPECT_EQ(found({.section = "medicines", .query = "시럽"}), (Ids{"cough-1"}));
  EXPECT_EQ(found({.query = "ㄴㄷ"}), Ids{});
  EXPECT_EQ(found({.query = "장갑", .saved = std::set<std::string>{"swab-1"}}), Ids{});
  // The rows are the catalog's own, not copies.
  const auto rows = find(catalog_, {.today = "2025-06-01"});
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows[0], catalog_.products.data());
  EXPECT_LT(rows[0], catalog_.products.data() + catalog_.products.size());
}

TEST(FindWithoutGate, RowsInStoredOrderWhenNothingIsSorted) {
  ShowcaseCatalog catalog;
  for (const char* id : {"b", "a"}) {
    ShowcaseProduct row;
    row.id = id;
    row.section = "supplies";
    row.audience = "both";
    row.expires = "2999-01-01";
    catalog.products.push_back(row);
  }
  EXPECT_EQ(ids(find(catalog)), (Ids{"b", "a"}));
}

}  // namespace
