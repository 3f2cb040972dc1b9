// The server term search.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_lookup.h"
#include "knowledge/knowledge_client_shared.h"
#include "knowledge/specialty_dictionary.h"
#include "tests/support/shared_service.h"

namespace velmora {
namespace {

using knowledge_client::lookup;

// Runs lookup against a SharedService whose handler supplies the pages of term rows. Lookup checks
// the query, asks for pages of up to 20 rows, checks and filters them, and stops at the limit, a
// short page, the time budget or the page cap. The client, the lookup clock and the lookup
// replacement are shared by the whole process, so tests reset the client between cases and must
// put back the clock or lookup they changed. The specialty search is checked here too, since it
// goes through the same lookup.
Json rows(int from, int count) {
  Json out = Json::array();
  for (int i = from; i < from + count; ++i)
    out.push_back(Json{{"display", "term " + std::to_string(i)}});
  return out;
}

// Runs the call, drops its result and returns the message of the Error it throws, or an empty
// string when it returns normally.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
    return "";
  } catch (const Error& e) {
    return e.what();
  }
}

const char* const kQuery = "짧은 검색어 한 개를 입력하세요.";
const char* const kRow = "검색 결과 형식을 확인할 수 없습니다.";

TEST(Lookup, QueryChecks) {
  testing::SharedService service([](auto&, auto&) { return Json::array(); });
  EXPECT_EQ(lookup("", Json::object()), Json::array());
  EXPECT_EQ(lookup(nullptr, Json::object()), Json::array());
  // Has to come before the accepted queries below, which do reach the service.
  EXPECT_EQ(service.opener().requests().size(), 0u);
  EXPECT_EQ(refusal([] { lookup(std::string(100, 'a'), Json::object()); }), "");
  // This is 100 characters but 102 bytes, and it passes, so the limit of 100 counts characters.
  EXPECT_EQ(refusal([] { lookup(std::string(99, 'a') + "가", Json::object()); }), "");
  EXPECT_EQ(refusal([] { lookup(std::string(101, 'a'), Json::object()); }), kQuery);
  EXPECT_EQ(refusal([] { lookup("a\tb", Json::object()); }), kQuery);
  EXPECT_EQ(refusal([] { lookup(5, Json::object()); }), kQuery);
}

TEST(Lookup, PagesAndLimits) {
  Json pages = Json::array({rows(0, 20), rows(20, 3)});
  // The handler reads pages by reference, so assigning to it later changes what the service
  // answers.
  testing::SharedService service(
      [&](auto&, const Json& p) { return pages.at(p["page"].get<std::size_t>()); });
  // The first page is full, so a second is asked for. Its 3 rows make it short, which ends the
  // search at 23 although the limit is 30.
  EXPECT_EQ(lookup("t", Json::object(), 30).size(), 23u);
  EXPECT_EQ(service.opener().count("terms"), 2u);

  // With 19 rows the first page is already short, so the second is never fetched and the total of
  // requests rises only from 2 to 3.
  pages = Json::array({rows(0, 19), rows(19, 20)});
  knowledge_client::reset_client_for_testing();
  EXPECT_EQ(lookup("u", Json::object(), 30).size(), 19u);
  EXPECT_EQ(service.opener().count("terms"), 3u);

  // The limit returns mid-page; rows past it pass only the whole-page test.
  Json page = rows(0, 20);
  page[15]["korean"] = 5;
  pages = Json::array({page});
  Json found = lookup("v", Json::object(), 10);
  EXPECT_EQ(found.size(), 10u);
  EXPECT_EQ(found[9], (Json{{"display", "term 9"}}));
}

TEST(Lookup, RowChecks) {
  Json page;
  testing::SharedService service([&](auto&, auto&) { return page; });
  // Every case asks for the same query, so the reset gives each one a fresh client and not
  // something kept from the case before.
  auto with = [&](Json p) {
    page = std::move(p);
    knowledge_client::reset_client_for_testing();
    return refusal([] { lookup("q", Json::object()); });
  };
  // A page must be an array of at most 20 objects. Each display must be a string of at most 1000
  // characters without a line break. The korean and english fields may be absent, but when present
  // must be strings, so null is refused. A numeric id passes.
  EXPECT_EQ(with(Json::object()), kRow);
  EXPECT_EQ(with(rows(0, 21)), kRow);
  EXPECT_EQ(with(Json::array({1})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", 1}}})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", std::string(1001, 'a')}}})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", std::string(1000, 'a')}}})), "");
  EXPECT_EQ(with(Json::array({Json{{"display", "a\nb"}}})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", "a"}, {"korean", 3}}})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", "a"}, {"english", nullptr}}})), kRow);
  EXPECT_EQ(with(Json::array({Json{{"display", "a"}, {"id", 3}}})), "");
}

TEST(Lookup, SuggestionsRepeatsAndExcludedWords) {
  // The second row, in full-width capitals with trailing spaces, counts as a repeat of Aspirin.
  // The third is excluded through its english field, and it does not count as the first Tylenol,
  // so the fourth row is kept.
  Json page = Json::array({
      Json{{"display", "Aspirin"}, {"english", "ASA"}, {"id", 7}, {"code", "A1"}, {"extra", "x"}},
      Json{{"display", "ＡＳＰＩＲＩＮ  "}},
      Json{{"display", "Tylenol"}, {"english", "Paracetamol"}},
      Json{{"display", "Tylenol"}, {"english", "APAP"}},
  });
  testing::SharedService service([&](auto&, auto&) { return page; });
  // Excluded words match without regard to case, and the entry that is not a string is skipped.
  Json prefs{{"excluded", Json::array({"paracetamol", 3})}};
  // Fields outside the known set are dropped from the result: id and extra are gone, while code
  // stays.
  Json found = lookup("a", prefs);
  EXPECT_EQ(found, Json::array({Json{{"display", "Aspirin"}, {"english", "ASA"}, {"code", "A1"}},
                                Json{{"display", "Tylenol"}, {"english", "APAP"}}}));
}

TEST(Lookup, RolesShapeThePayload) {
  testing::SharedService service([](auto&, auto&) { return rows(0, 1); });
  // For a pharmacist, pharmacy_language overrides language and pharmacy_mode becomes the mode.
  // Each row is also marked with pharmacy.
  Json pharmacist{{"role", "pharmacist"},
                  {"specialty", "x"},
                  {"language", "en"},
                  {"pharmacy_language", "both"},
                  {"pharmacy_mode", "otc"}};
  EXPECT_EQ(lookup("a", pharmacist)[0]["pharmacy"], true);
  EXPECT_EQ(
      service.opener().payloads("terms").back().dump(),
      R"({"query":"a","role":"pharmacist","specialty":"x","language":"both","mode":"otc","page":0})");
  // With no role given the payload says physician and falls back to internal-medicine. The
  // pharmacy_mode setting has no effect here, so mode stays all.
  Json physician{{"language", "en"}, {"pharmacy_mode", "otc"}};
  EXPECT_FALSE(lookup("b", physician)[0].contains("pharmacy"));
  EXPECT_EQ(
      service.opener().payloads("terms").back().dump(),
      R"({"query":"b","role":"physician","specialty":"internal-medicine","language":"en","mode":"all","page":0})");
}

TEST(Lookup, TimeBudgetAndPageCap) {
  // The installed clock reads this variable by reference, so it must be replaced before the test
  // returns.
  double now = 0;
  knowledge_client::set_lookup_clock_for_testing([&] { return now; });
  testing::SharedService service([&](auto&, auto&) {
    now += 1.0;          // each page takes a second
    return rows(0, 20);  // all repeats after the first page
  });
  // The clock stands at 1, 2 and 3 seconds after pages 0, 1 and 2. At 2 there is still time for
  // another page, at 3 there is not. The repeats add nothing, so 20 rows remain.
  EXPECT_EQ(lookup("a", Json::object(), 100).size(), 20u);
  EXPECT_EQ(service.opener().count("terms"), 3u);  // pages 0, 1, 2; none after 2.5 s

  // Time now stands still, so the budget never runs out and only the page cap can stop the search,
  // after 51 requests.
  knowledge_client::set_lookup_clock_for_testing([] { return 0.0; });
  knowledge_client::reset_client_for_testing();
  EXPECT_EQ(lookup("b", Json::object(), 100).size(), 20u);
  EXPECT_EQ(service.opener().count("terms"), 3u + 51u);
  knowledge_client::set_lookup_clock_for_testing({});
}

TEST(Lookup, AFailureDiscardsGatheredRows) {
  testing::SharedService service([](auto&, const Json& p) -> Json {
    // Pages 0 and 1 have already given 40 rows when this fails. The caller gets the connection
    // message and no partial list.
    if (p["page"] == 2) throw knowledge_transport::TransportError("Search x");
    return rows(p["page"].get<int>() * 20, 20);
  });
  EXPECT_EQ(refusal([] { lookup("a", Json::object(), 100); }),
            "검색 서버에 연결하지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.");
}

// What stands in the lookup's place answers every caller, the physician's
// search too, until the one it replaced is put back.
TEST(Lookup, AReplacementStandsInUntilPutBack) {
  testing::SharedService service([](auto&, auto&) { return rows(0, 1); });
  int calls = 0;
  // The replacement returns the query and limit it was given, so the checks below can see the
  // arguments arrive. It refers to the local counter and must be taken out before the test ends.
  auto held = knowledge_client::replace_lookup([&](const Json& query, const Json&, int limit) {
    ++calls;
    return Json::array({query, limit});
  });
  // The function replaced is handed back; it is empty here because no replacement was in place.
  EXPECT_FALSE(held);
  EXPECT_EQ(lookup("a", Json::object(), 3), Json::array({"a", 3}));
  EXPECT_EQ(specialty_dictionary::search("b", "internal-medicine", 4), Json::array({"b", 4}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(service.opener().requests().size(), 0u);
  EXPECT_TRUE(knowledge_client::replace_lookup(held));
  EXPECT_EQ(lookup("a", Json::object()).size(), 1u);
  EXPECT_EQ(service.opener().count("terms"), 1u);
}

TEST(SpecialtySearch, DomainAndPreferences) {
  testing::SharedService service([](auto&, auto&) {
    return Json::array({Json{{"display", "a"}}, Json{{"display", "b"}}});
  });
  using specialty_dictionary::search;
  // The domain must be exactly clinical, capitals included, and the refusal comes before any
  // request is sent.
  for (const char* domain : {"pharmacy", "", "Clinical"})
    EXPECT_EQ(refusal([&] { search("", "x", 10, domain); }), "약품 자료는 약사용에서 검색하세요.");
  EXPECT_EQ(service.opener().requests().size(), 0u);
  EXPECT_EQ(search("q", "cardiology", 10, "clinical", "en", nullptr).size(), 2u);
  EXPECT_EQ(service.opener().payloads("terms").back()["specialty"], "cardiology");
  // The excluded word B removes the row shown as b, leaving one of two.
  EXPECT_EQ(search("q", "cardiology", 10, "clinical", "en", Json::array({"B"})).size(), 1u);
}

}  // namespace
}  // namespace velmora
