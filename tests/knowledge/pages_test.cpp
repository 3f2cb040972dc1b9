// Paged server lists and the page arithmetic of lists in memory.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "knowledge/catalog_browse.h"
#include "knowledge/knowledge_client_pages.h"
#include "tests/support/shared_service.h"

namespace velmora {
namespace {

// Checks two sides of paging: page_result, which judges a page received from the server, and
// bounds, which works out page numbers for a list in memory. The catalog test then joins a request
// to the check of its reply. The three messages separate a malformed field, a page number or page
// size that does not fit, and a bad rows list. Page numbers start at 0, while start and end count
// rows from 1.
const char* const kForm = "서버 목록 형식을 확인하지 못했습니다.";
const char* const kPage = "서버 쪽 번호를 확인하지 못했습니다.";
const char* const kSize = "서버 목록 크기를 확인하지 못했습니다.";

// Starts from a valid empty page and applies the changes in order. A discarded value removes its
// key, which is how a missing field is made; passing false for rows leaves that list out.
Json page(std::initializer_list<std::pair<const char*, Json>> changes, bool rows = true) {
  Json v{{"page", 0}, {"pages", 1}, {"total", 0}, {"start", 0}, {"end", 0}, {"page_size", 100}};
  if (rows) v["rows"] = Json::array();
  for (auto& [k, value] : changes) {
    if (value.is_discarded())
      v.erase(k);
    else
      v[k] = value;
  }
  return v;
}

std::string refusal(const Json& value, std::int64_t size = 100) {
  try {
    // The address comparison proves that page_result returns its own argument and not a copy, so
    // the value must outlive the reference.
    const Json& same = knowledge_client::page_result(value, size);
    EXPECT_EQ(&same, &value);
    return "";
  } catch (const KnowledgeError& e) {
    return e.what();
  }
}

TEST(PageResult, Table) {
  Json rows100 = Json::array(), rows101 = Json::array();
  for (int i = 0; i < 100; ++i)
    rows100.push_back(Json::object());
  rows101 = rows100;
  rows101.push_back(Json::object());
  // The five counters must be non-negative integers that fit a signed 64-bit value, so true, 3.0
  // and 2 to the 63rd fail. The page must lie below pages, and page_size must equal the size asked
  // for. Rows are optional but limited to 100 objects. The full page passes with a total of 0, so
  // rows are not compared with total.
  struct Case {
    Json value;
    const char* error;
  } cases[] = {
      {page({}), ""},
      {page({}, false), ""},
      {page({{"extra", "kept"}}), ""},
      {page({{"page", true}}), kForm},
      {page({{"total", 3.0}}), kForm},
      {page({{"start", -1}}), kForm},
      {page({{"end", Json(Json::value_t::discarded)}}), kForm},
      {page({{"page_size", "100"}}), kForm},
      {page({{"page_size", 25}}), kPage},
      {page({{"pages", 0}}), kPage},
      {page({{"page", 1}}), kPage},
      {page({{"pages", 2}, {"page", 1}, {"rows", rows100}}), ""},
      {page({{"rows", rows101}}), kSize},
      {page({{"rows", Json::object()}}), kSize},
      {page({{"rows", Json{1}}}), kSize},
      {Json::array(), kForm},
      {Json(nullptr), kForm},
      {page({{"total", Json(std::uint64_t(1) << 63)}}), kForm},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.value), c.error) << c.value.dump().substr(0, 120);
  // The same page_size of 25 that failed in the table passes once the caller expects 25.
  EXPECT_EQ(refusal(page({{"page_size", 25}}), 25), "");
}

TEST(Bounds, Table) {
  using catalog_browse::bounds;
  auto b = [](Json page, std::int64_t total) { return bounds(page, total); };
  auto expect = [](std::int64_t page, std::int64_t pages, std::int64_t total, std::int64_t start,
                   std::int64_t end) {
    return Json{{"page", page},     {"pages", pages}, {"total", total},
                {"page_size", 100}, {"start", start}, {"end", end}};
  };
  EXPECT_EQ(b(0, 0), expect(0, 1, 0, 0, 0));
  EXPECT_EQ(b(0, 250), expect(0, 3, 250, 1, 100));
  // 250 rows need 3 pages, and page 2 starts at 2 * 100 + 1 = 201 and ends at the total, not at
  // 300.
  EXPECT_EQ(b(2, 250), expect(2, 3, 250, 201, 250));
  // A page past the end is moved back to the last one.
  EXPECT_EQ(b(7, 250), expect(2, 3, 250, 201, 250));
  // Exactly 100 rows fill one page, so page 1 does not exist and becomes 0.
  EXPECT_EQ(b(1, 100), expect(0, 1, 100, 1, 100));
  EXPECT_EQ(bounds(1, 30, 25), (Json{{"page", 1},
                                     {"pages", 2},
                                     {"total", 30},
                                     {"page_size", 25},
                                     {"start", 26},
                                     {"end", 30}}));
  // Unlike a page that is too high, a negative or non-integer page is an error and is not
  // adjusted.
  for (Json bad : {Json(-1), Json(true), Json("1"), Json(1.0), Json(nullptr)}) {
    try {
      b(bad, 10);
      FAIL() << bad;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "쪽 번호를 확인해 주세요.");
    }
  }
}

TEST(Catalog, RoutesAndPayloads) {
  testing::SharedService service([](const std::string&, const Json& payload) {
    return page({{"page", payload["page"]}, {"pages", 5}});
  });
  EXPECT_EQ(catalog_browse::terms()["page"], 0);
  EXPECT_EQ(catalog_browse::products(3)["page"], 3);
  EXPECT_EQ(service.opener().payloads("catalog-terms").at(0).dump(),
            R"({"page":0,"language":"ko"})");
  EXPECT_EQ(service.opener().payloads("catalog-products").at(0).dump(),
            R"({"page":3,"active_only":false})");
  try {
    // The service echoes page 7 but reports 5 pages, so the check of the reply refuses it.
    catalog_browse::products(7);
    FAIL();
  } catch (const KnowledgeError& e) {
    EXPECT_STREQ(e.what(), kPage);
  }
}

}  // namespace
}  // namespace velmora
