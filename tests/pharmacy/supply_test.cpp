// Supply notices with and without watch words.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_shared.h"
#include "pharmacy/pharmacy_workflow_supply.h"
#include "tests/support/shared_service.h"

namespace velmora {
namespace {

namespace pw = pharmacy_workflow;

// The id is stored as text, as the ordering tests need, and the defaults leave a test to name only
// what it is about.
Json notice(int id, const std::string& name, const std::string& date = "2024-03-01",
            const std::string& ingredient = "성분") {
  return Json{{"id", std::to_string(id)},
              {"name", name},
              {"ingredient", ingredient},
              {"kind", "공급중단"},
              {"date", date}};
}

// A search of `pages` pages whose rows the test builds per page number.
Json supply_page(std::int64_t page, std::int64_t pages, Json rows) {
  // The total follows from the number of pages and not from the rows given, so a test can claim
  // many pages while sending one row in each.
  return Json{{"page", page},
              {"pages", pages},
              {"total", pages * 100},
              {"start", 1},
              {"end", 1},
              {"page_size", 100},
              {"rows", std::move(rows)},
              {"report", {{"fetchedAt", "2024-03-01"}}}};
}

TEST(SupplyNotices, WithoutWatchWordsOnePage) {
  testing::SharedService service([](auto&, const Json& p) {
    return supply_page(p["page"], 3, Json::array({notice(1, "a")}));
  });
  Json page = pw::supply_notices();
  EXPECT_EQ(service.opener().payloads("supply").at(0).dump(),
            R"({"query":"","kind":"전체","page":0})");
  // Without a watch word list the service's page is passed on as it is. The count is added only
  // when matches were gathered.
  EXPECT_FALSE(page.contains("count"));
  EXPECT_EQ(page["rows"].size(), 1u);
}

// The requested page 1 is fetched first and the others follow in ascending order. Each of the
// three pages holds one match, since folding removes the space in the name, which gives a count of
// 3. These fit on one page, so the answer is page 0.
TEST(SupplyNotices, WatchWordsGatherEveryPageRequestedFirst) {
  testing::SharedService service([](auto&, const Json& p) {
    int n = p["page"].get<int>();
    return supply_page(
        n, 3, Json::array({notice(n * 10 + 1, "타이 레놀정"), notice(n * 10 + 2, "기타")}));
  });
  Json result = pw::supply_notices("", "전체", Json::array({"타이레놀"}), 1);
  std::vector<int> order;
  for (const Json& p : service.opener().payloads("supply"))
    order.push_back(p["page"]);
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(result["count"], 3);
  EXPECT_EQ(result["total"], 3);
  EXPECT_EQ(result["page"], 0);  // page 1 of the matches is past the end
  // All dates are equal, so the highest id comes first: 21 before 11 and 1.
  EXPECT_EQ(result["rows"][0]["id"], "21");
  EXPECT_EQ(result["report"]["fetchedAt"], "2024-03-01");
}

TEST(SupplyNotices, FoldingAndOrder) {
  Json rows = Json::array({
      notice(5, "Alpha", "2024-03-01", "ASPIRIN"),
      Json{{"id", "007"}, {"name", "aspirin 2"}, {"ingredient", ""}, {"date", "2024-03-01"}},
      notice(6, "x", "2024-03-02", "aspirin"),
      notice(100, "y", "2024-03-01", "as pirin"),
      notice(9, "none", "2024-03-09", "other"),
  });
  testing::SharedService service([&](auto&, auto&) { return supply_page(0, 1, rows); });
  Json result = pw::supply_notices("", "전체", Json::array({"As Pirin"}));
  std::vector<std::string> ids;
  for (const Json& r : result["rows"])
    ids.push_back(r["id"]);
  // The newest date comes first, and within one date the higher id, compared as a number: 100, 7,
  // 5. As text, "5" would come before "100". The word is found in the name or in the ingredient,
  // whatever its spaces and capitals, and notice 9 has it in neither.
  EXPECT_EQ(ids, (std::vector<std::string>{"6", "100", "007", "5"}));
}

TEST(SupplyNotices, PagingOfMatches) {
  testing::SharedService service([](auto&, const Json& p) {
    int n = p["page"].get<int>();
    Json rows = Json::array();
    // Ten pages of 25 matches make 250, which are cut again into pages of 100: 1 to 100, 101 to
    // 200 and 201 to 250.
    for (int i = 0; i < 25; ++i)
      rows.push_back(notice(n * 100 + i, "match"));
    return supply_page(n, 10, rows);
  });
  Json first = pw::supply_notices("", "전체", Json::array({"match"}), 0);
  EXPECT_EQ(first["count"], 250);
  EXPECT_EQ(first["start"], 1);
  EXPECT_EQ(first["end"], 100);
  EXPECT_EQ(first["rows"].size(), 100u);
  Json third = pw::supply_notices("", "전체", Json::array({"match"}), 2);
  EXPECT_EQ(third["start"], 201);
  EXPECT_EQ(third["end"], 250);
  EXPECT_EQ(third["rows"].size(), 50u);
  // Page 7 does not exist, so the last page is returned. Its rows are the same although the walk
  // was asked to begin at another page, because the matches are ordered after they are gathered.
  EXPECT_EQ(pw::supply_notices("", "전체", Json::array({"match"}), 7)["rows"], third["rows"]);
}

// An empty list is not the same as no list: it still filters, and nothing matches. The answer
// keeps one page, with start and end at 0.
TEST(SupplyNotices, EmptyWatchWordList) {
  testing::SharedService service(
      [](auto&, auto&) { return supply_page(0, 1, Json::array({notice(1, "a")})); });
  Json result = pw::supply_notices("", "전체", Json::array());
  EXPECT_EQ(result["total"], 0);
  EXPECT_EQ(result["count"], 0);
  EXPECT_EQ(result["pages"], 1);
  EXPECT_EQ(result["start"], 0);
  EXPECT_EQ(result["end"], 0);
  EXPECT_EQ(result["rows"], Json::array());
}

TEST(SupplyNotices, EndlessPagesStopAtTheCap) {
  testing::SharedService service([](auto&, const Json& p) {
    // The service claims 10000 pages, so only the cap can end this walk. Each page holds one
    // match, and the count therefore equals the number of requests. The repeated id is counted
    // every time.
    return supply_page(p["page"], 10000, Json::array({notice(1, "a")}));
  });
  Json result = pw::supply_notices("", "전체", Json::array({"a"}));
  EXPECT_EQ(service.opener().count("supply"), std::size_t(pw::SUPPLY_WALK_PAGES));
  // The matches found so far, marked as a partial answer the user is told about.
  EXPECT_EQ(result["count"], pw::SUPPLY_WALK_PAGES);
  EXPECT_EQ(result["incomplete"], true);
  EXPECT_EQ(result["message"], pw::SUPPLY_WALK_STOPPED);
}

TEST(SupplyNotices, AWholeWalkIsNotMarked) {
  // The last page a walk may fetch, with the requested page past the cap: complete.
  testing::SharedService service([](auto&, const Json& p) {
    // Page numbers start at 0, so the last page has the number SUPPLY_WALK_PAGES. It is the
    // requested one and is fetched first, then the walk takes the pages below it. That makes one
    // request more than the cap, with nothing left out.
    return supply_page(p["page"], pw::SUPPLY_WALK_PAGES + 1, Json::array({notice(1, "a")}));
  });
  Json result = pw::supply_notices("", "전체", Json::array({"a"}), pw::SUPPLY_WALK_PAGES);
  EXPECT_EQ(service.opener().count("supply"), std::size_t(pw::SUPPLY_WALK_PAGES + 1));
  EXPECT_EQ(result["count"], pw::SUPPLY_WALK_PAGES + 1);
  EXPECT_FALSE(result.contains("incomplete"));
  EXPECT_FALSE(result.contains("message"));
}

// Moves on by 4 at every reading, so the time budget runs out after a few pages without real
// waiting.
double fast_clock() {
  static double t = 0;
  return t += 4;
}

TEST(SupplyNotices, TheWalkHasATimeBudget) {
  testing::SharedService service([](auto&, const Json& p) {
    return supply_page(p["page"], 50, Json::array({notice(1, "a")}));
  });
  pw::set_supply_clock_for_testing(fast_clock);
  Json result = pw::supply_notices("", "전체", Json::array({"a"}));
  // The clock is a global setting. Left in place, it would cut short the walks of later tests.
  pw::set_supply_clock_for_testing(nullptr);
  // Fewer than six of the 50 pages are fetched. The exact number is left open, as it depends on
  // how often the walk reads the clock.
  EXPECT_LT(service.opener().count("supply"), 6u);
  EXPECT_EQ(result["incomplete"], true);
  EXPECT_EQ(result["message"], pw::SUPPLY_WALK_STOPPED);
}

TEST(SupplyNotices, BadNoticesAndPages) {
  Json rows;
  testing::SharedService service([&](auto&, auto&) { return supply_page(0, 1, rows); });
  // Serves one notice and runs a watch word search over it. The client is reset so that each call
  // gets the new notice and not an earlier reply.
  auto with = [&](Json r, const Json& page = 0) {
    rows = Json::array({std::move(r)});
    knowledge_client::reset_client_for_testing();
    pw::supply_notices("", "전체", Json::array({"a"}), page);
  };
  // Matching needs both name and ingredient, so a missing ingredient is an error even though the
  // name already matches.
  EXPECT_THROW(with(Json{{"name", "a"}, {"date", "d"}, {"id", 1}}), KeyError);
  EXPECT_THROW(with(Json{{"name", 1}, {"ingredient", ""}, {"date", "d"}, {"id", 1}}), TypeError);
  // This notice matches, so it has to be ordered, and that needs a date and an id that is a whole
  // number. The two cases below have an id that is not one.
  EXPECT_THROW(with(Json{{"name", "a"}, {"ingredient", ""}, {"id", 1}}), KeyError);
  EXPECT_THROW(with(Json{{"name", "a"}, {"ingredient", ""}, {"date", "d"}, {"id", "1a"}}),
               ValueError);
  EXPECT_THROW(with(Json{{"name", "a"}, {"ingredient", ""}, {"date", "d"}, {"id", 1.5}}),
               ValueError);
  EXPECT_NO_THROW(
      with(Json{{"name", "b"}, {"ingredient", ""}, {"id", "x"}}));  // not kept: not ordered
  try {
    // A negative page is refused with a message, unlike a page past the end, which falls back to
    // the last one.
    with(Json{{"name", "a"}, {"ingredient", ""}, {"date", "d"}, {"id", 1}}, -1);
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "쪽 번호를 확인해 주세요.");
  }
}

// Groups in brackets at the end of a name are removed, several in a row if need be: "약(성분)(포장)"
// becomes "약". A group that holds a strength, such as 500mg or 2%, stays, as does one in the
// middle of the name. A name that is nothing but a group is kept, since removing it would leave no
// query.
TEST(SupplyProductQuery, Table) {
  struct Case {
    std::string name, query;
  } cases[] = {
      {"  타이레놀정  ", "타이레놀정"},
      {"타이레놀(아세트아미노펜)정", "타이레놀(아세트아미노펜)정"},
      {"타이레놀정 (아세트아미노펜)", "타이레놀정"},
      {"타이레놀정(아세트아미노펜 500mg)", "타이레놀정(아세트아미노펜 500mg)"},
      {"약(10 MG)", "약(10 MG)"},
      {"약(5 밀리그램)", "약(5 밀리그램)"},
      {"약(2%)", "약(2%)"},
      {"약(성분)(포장)", "약"},
      {"(수출용)", "(수출용)"},
      {std::string(150, 'a'), std::string(100, 'a')},
      {std::string(150, '\xea'), ""},
  };
  cases[10] = {std::string(), ""};
  std::string long_korean;
  // Each syllable takes three bytes in UTF-8. The cut after 100 of them shows that the limit
  // counts characters: a limit in bytes would end within the 34th.
  for (int i = 0; i < 150; ++i)
    long_korean += "가";
  std::string cut;
  for (int i = 0; i < 100; ++i)
    cut += "가";
  EXPECT_EQ(pw::supply_product_query(long_korean), cut);
  for (const Case& c : cases)
    EXPECT_EQ(pw::supply_product_query(c.name), c.query) << c.name;
}

}  // namespace
}  // namespace velmora
