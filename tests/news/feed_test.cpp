// The topics, the filter check, the request and the reply of the feed client.
#include <gtest/gtest.h>

#include <set>

#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "foundation/secure_store.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_feed.h"
#include "tests/news/news_fixture.h"

namespace velmora {
namespace {

using medical_news::conditions;
using medical_news::normalize;
using testing::entry;
using testing::reply;

// The tests compare whole sentences, so a change to this wording in the feed code needs the same
// change here.
const std::string kChoice = "소식 분야와 기간을 다시 선택해 주세요.";
const std::string kTopic = "관심 분야를 다시 선택해 주세요.";
const std::string kCursor = "소식 페이지를 다시 열어 주세요.";
// The single sentence for a failed fetch or an unusable reply when the cache holds no page to fall
// back on.
const std::string kNoFeed =
    "소식을 불러오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.";

// Returns the text of the Error that the call throws, or "" when it returns normally, so a
// comparison with a sentence also fails if nothing was refused. Exceptions of other types pass
// through and fail the test.
std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// Each test gets its own topics folder, cache folder, transport and clock. The cache lives as long
// as the test, so a page stored by one feed() is still there for the next one in the same test.
class Feed : public ::testing::Test {
 protected:
  // The fetch and clock functions point back into this fixture, so the returned call must not
  // outlive it. The clock lambda reads `now` each time it runs, which lets a test move the time at
  // any point before the feed asks for it.
  medical_news::FeedCall call(const std::string& cursor = "") {
    medical_news::FeedCall c;
    c.cursor = cursor;
    c.cache = cache.path();
    c.fetch = service.fetch();
    c.now = [this] { return now; };
    return c;
  }
  // The options are Json rather than typed values, so a test can pass null, a bool or a string
  // where a number belongs.
  Json feed(const Json& specialty = "x", const Json& topic = "", const Json& days = 7,
            const std::string& cursor = "") {
    return medical_news::feed(specialty, topic, days, call(cursor));
  }

  testing::NewsTopics topics;
  testing::TempDir cache;
  testing::FakeFeed service;
  // The date windows expected below are counted back from this day, with both ends included: 1 day
  // is 7 March alone, 7 days start on 1 March and 30 days on 6 February.
  std::chrono::system_clock::time_point now = testing::local_noon(2025, 3, 7);
};

TEST_F(Feed, ConditionsCheckSpecialtyAndPeriodBeforeTopic) {
  // A call with only a specialty is filled up with no topic and seven days.
  EXPECT_EQ(conditions("x"), (Json{{"specialty", "x"}, {"topic", ""}, {"days", 7}}));
  EXPECT_EQ(conditions("한글", "drug safety", 30),
            (Json{{"specialty", "한글"}, {"topic", "drug safety"}, {"days", 30}}));
  EXPECT_EQ(conditions("pharmacy", "T", 1)["days"], 1);

  // The period must be an integer: true, "7" and even 7.0 are refused. Topic ids are
  // case-sensitive, so "t" does not match "T", and a null topic is refused rather than read as "no
  // topic".
  const std::vector<std::tuple<Json, Json, Json, std::string>> refused = {
      {"nobody", "", 7, kChoice},
      {nullptr, "", 7, kChoice},
      {"x", "", true, kChoice},
      {"x", "", "7", kChoice},
      {"x", "", 7.0, kChoice},
      {"x", "", 14, kChoice},
      {"x", "", nullptr, kChoice},
      {"nobody", "unknown", 7, kChoice},  // the specialty is checked first
      {"x", "unknown", 7, kTopic},
      {"x", "t", 7, kTopic},
      {"x", nullptr, 7, kTopic},
  };
  for (const auto& [specialty, topic, days, message] : refused)
    EXPECT_EQ(message_of([&] { conditions(specialty, topic, days); }), message)
        << specialty.dump() << " " << topic.dump() << " " << days.dump();

  // The same check for options held in one object: absent topic and days take their defaults,
  // while an unknown member, a missing specialty or a value that is no object is a TypeError
  // instead of a sentence for the user.
  EXPECT_EQ(medical_news::named_conditions(Json{{"specialty", "x"}}), conditions("x"));
  EXPECT_THROW(medical_news::named_conditions(Json{{"specialty", "x"}, {"extra", 1}}), TypeError);
  EXPECT_THROW(medical_news::named_conditions(Json{{"topic", ""}}), TypeError);
  EXPECT_THROW(medical_news::named_conditions(Json::array()), TypeError);
}

TEST_F(Feed, TopicsFileErrorsReachTheCallerAndAreNotKept) {
  std::filesystem::path file = topics.root() / "assets" / "news-topics.json";
  std::filesystem::remove(file);
  // Drops any topics already kept, so the next call has to open the file, which is now gone.
  medical_news::reset_filters_for_testing();
  EXPECT_THROW(medical_news::filters(), OsError);
  testing::write_file(file, "{not json");
  EXPECT_THROW(conditions("x"), ValueError);
  testing::write_file(file, R"({"profiles": [{"id": "x", "name": "X"}], "topics": []})");
  // No reset was needed after the two failures: the repaired file is read on the next call. This
  // is the first read that succeeds and so the one that is kept. Checking options needs only the
  // ids, so the missing query does not matter yet.
  EXPECT_EQ(conditions("x")["specialty"], "x");
  // A profile without its query fails the feed before anything is fetched.
  EXPECT_THROW(feed(), KeyError);
  // The query text is built before the transport is called, and unlike a failed fetch its KeyError
  // is not turned into the connection sentence.
  EXPECT_TRUE(service.requests.empty());
  // Read once per process: a later change is not seen.
  testing::write_file(file, R"({"profiles": [], "topics": []})");
  // The file no longer lists "x", yet it is accepted from the kept topics. Code that swaps the
  // file must therefore reset the filters, as NewsTopics does.
  EXPECT_EQ(conditions("x")["specialty"], "x");
}

TEST_F(Feed, AsksForOnePageNewestFirstInTheLocalDateWindow) {
  service.serve(reply({entry("1")}));
  feed("x", "", 7);
  ASSERT_EQ(service.requests.size(), 1u);
  const medical_news::FeedRequest& first = service.requests[0];
  // Decoded, the query is (Q) AND FIRST_PDATE:[2025-03-01 TO 2025-03-07] sort_date:y, with spaces
  // written as plus signs. Seven days include today, so the window starts six days back. An empty
  // cursor is sent as "*", which becomes %2A.
  EXPECT_EQ(first.url, std::string(medical_news::ENDPOINT) +
                           "?query=%28Q%29+AND+FIRST_PDATE%3A%5B2025-03-01+TO+2025-03-07%5D+"
                           "sort_date%3Ay&format=json&resultType=core&pageSize=25&cursorMark=%2A");
  EXPECT_EQ(first.headers,
            (std::vector<std::pair<std::string, std::string>>{
                {"Accept", "application/json"}, {"User-Agent", "Velmora/medical-news"}}));
  // Eight seconds and 4 x 1024 x 1024 bytes. The fake transport enforces neither, so this only
  // proves that the feed hands them on.
  EXPECT_EQ(first.timeout, 8);
  EXPECT_EQ(first.limit, 4194304u);

  // search_url encodes the query as given and adds no sort order; feed() has appended that before.
  // In the cursor, "/", "+" and "=" must be escaped, since a bare plus sign would be read as a
  // space and name another page, while "~" stays as it is.
  EXPECT_EQ(medical_news::search_url("(Q) AND \"T\" AND FIRST_PDATE:[2025-03-07 TO 2025-03-07]",
                                     "AoE/a+b=~"),
            std::string(medical_news::ENDPOINT) +
                "?query=%28Q%29+AND+%22T%22+AND+FIRST_PDATE%3A%5B2025-03-07+TO+2025-03-07%5D"
                "&format=json&resultType=core&pageSize=25&cursorMark=AoE%2Fa%2Bb%3D~");

  // A one-day period starts and ends today. The topic goes into the query as a quoted phrase
  // between the profile's query and the dates.
  Json page = feed("x", "T", 1, "AoE/a+b=~");
  EXPECT_EQ(service.requests.back().url,
            std::string(medical_news::ENDPOINT) +
                "?query=%28Q%29+AND+%22T%22+AND+FIRST_PDATE%3A%5B2025-03-07+TO+2025-03-07%5D+"
                "sort_date%3Ay&format=json&resultType=core&pageSize=25&cursorMark=AoE%2Fa%2Bb%3D~");
  EXPECT_EQ(page["from"], "2025-03-07");
  EXPECT_EQ(page["to"], "2025-03-07");

  // Thirty days ending on 7 March start 29 days earlier, and with 28 days in February 2025 that is
  // 6 February. The quotes keep the two words of the topic together as one phrase.
  page = feed("한글", "drug safety", 30);
  EXPECT_NE(service.requests.back().url.find("query=%28K%29+AND+%22drug+safety%22+AND+"
                                             "FIRST_PDATE%3A%5B2025-02-06+TO+2025-03-07%5D"),
            std::string::npos);
  EXPECT_EQ(page["from"], "2025-02-06");
}

TEST_F(Feed, ReturnsThePageWithItsRequestAndFetchTime) {
  service.serve(reply({entry("1"), entry("2")}, "NEXT"));
  // Adds a fraction of a second, so that the fetch time has six digits to lose if it were cut to
  // whole seconds or milliseconds.
  now += std::chrono::microseconds{345678};
  Json page = feed();
  std::vector<std::string> keys;
  for (const auto& [key, value] : page.items())
    keys.push_back(key);
  // The names are compared as a list, so the order of the members is fixed along with their
  // number.
  EXPECT_EQ(keys, (std::vector<std::string>{"items", "next", "options", "cursor", "from", "to",
                                            "fetched", "stale", "cached"}));
  EXPECT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["next"], "NEXT");
  // The page carries the checked options with their defaults filled in, not the raw arguments.
  EXPECT_EQ(page["options"], conditions("x"));
  EXPECT_EQ(page["cursor"], "");
  EXPECT_EQ(page["stale"], false);
  EXPECT_EQ(page["cached"], false);
  std::string fetched = page["fetched"];
  // Local noon is a different UTC hour in each time zone, so only the fraction and the UTC offset
  // are compared as text.
  EXPECT_TRUE(fetched.ends_with(".345678+00:00")) << fetched;
  // Reading the text back must give the same instant. The clock can tick finer than a microsecond,
  // so it is rounded down first.
  EXPECT_EQ(medical_news::iso_datetime(fetched),
            std::chrono::floor<std::chrono::microseconds>(now));
}

TEST_F(Feed, RefusesABadCursorBeforeReadingAnything) {
  service.serve(reply({entry("1")}));
  // 2048 characters is the longest cursor accepted. This is also the only call in the test that
  // reaches the service.
  EXPECT_NO_THROW(feed("x", "", 7, std::string(2048, 'c')));
  // A folder that does not exist yet: if it is still missing at the end, the refusals came before
  // the cache was touched.
  std::filesystem::path elsewhere = cache / "not-made";
  for (const std::string& cursor :
       {std::string(2049, 'c'), std::string("a\tb"), std::string("a\nb"), std::string("\x1f")}) {
    auto c = call(cursor);
    c.cache = elsewhere;
    EXPECT_EQ(message_of([&] { medical_news::feed("x", "", 7, c); }), kCursor);
  }
  // Still one request, so none of the four refused cursors was sent.
  EXPECT_EQ(service.requests.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  // The options are checked first.
  EXPECT_EQ(message_of([&] { feed("x", "", 14, "a\tb"); }), kChoice);
}

TEST(Normalize, TurnsEntriesIntoArticles) {
  testing::NewsTopics topics;
  Json e = entry("12345");
  Json page = normalize(reply({e}), "");
  // A normalized reply has two members, items and next. The second argument is the cursor the page
  // was asked with, "" for the first page.
  ASSERT_EQ(page.size(), 2u);
  const Json& row = page["items"][0];
  // Shows each conversion: tags are removed and entities decoded, the heading and the paragraph
  // are parted by a blank line, "cc by 4.0" becomes "CC BY 4.0", and the id joins source and
  // number with a colon.
  EXPECT_EQ(row, (Json{{"id", "MED:12345"},
                       {"title", "Title 12345"},
                       {"date", "2025-03-07"},
                       {"url", "https://europepmc.org/article/MED/12345"},
                       {"abstract", "Background\n\nText & more."},
                       {"kind", "Journal Article"},
                       {"authors", "Kim J, Lee S."},
                       {"doi", "10.1000/12345"},
                       {"journal", "Journal"},
                       {"license", "CC BY 4.0"}}));

  // Closed or non-commercial: listed with title and source only.
  e["isOpenAccess"] = "N";
  EXPECT_EQ(normalize(reply({e}), "")["items"][0]["abstract"], "");
  // Open access again, so the license alone decides the next result.
  e["isOpenAccess"] = "Y";
  e["license"] = "cc by-nc 4.0";
  Json closed = normalize(reply({e}), "")["items"][0];
  EXPECT_EQ(closed["abstract"], "");
  EXPECT_EQ(closed["license"], "");
  EXPECT_EQ(closed["title"], "Title 12345");

  // Missing members count as empty; numbers are written in decimal.
  Json sparse = {
      {"source", "PPR"}, {"id", 77}, {"title", "T"}, {"pubTypeList", {{"pubType", {1, "x"}}}}};
  // Two publication types become one text with a line break between them, and the number 1 is
  // written as "1". The absent date and journal give "" instead of failing the entry.
  Json row2 = normalize(reply({sparse}), "")["items"][0];
  EXPECT_EQ(row2["id"], "PPR:77");
  EXPECT_EQ(row2["kind"], "1\nx");
  EXPECT_EQ(row2["date"], "");
  EXPECT_EQ(row2["journal"], "");
}

TEST(Normalize, DropsRetractedAndRepeatedEntries) {
  testing::NewsTopics topics;
  Json retracted = entry("2");
  // One retraction mark anywhere in the list is enough to drop the entry, even beside an ordinary
  // type.
  retracted["pubTypeList"]["pubType"] = {"Journal Article", "Retracted Publication"};
  Json notice = entry("3");
  notice["pubTypeList"]["pubType"] = {"Retraction of Publication"};
  Json again = entry("1");
  again["title"] = "Second version";
  // The reply order is 1, 2, 4, 3, 1. With 2 and 3 dropped, the repeated 1 keeps its first place
  // but takes the content of its last appearance, giving 1 ("Second version") and then 4.
  Json page = normalize(reply({entry("1"), retracted, entry("4"), notice, again}), "");
  ASSERT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["items"][0]["id"], "MED:1");
  EXPECT_EQ(page["items"][0]["title"], "Second version");
  EXPECT_EQ(page["items"][1]["id"], "MED:4");
  // The same number from another source is another article.
  EXPECT_EQ(normalize(reply({entry("1"), entry("1", "PMC")}), "")["items"].size(), 2u);

  // All retracted: no items, but the next page is still offered.
  page = normalize(reply({retracted, notice}, "NEXT"), "");
  EXPECT_TRUE(page["items"].empty());
  EXPECT_EQ(page["next"], "NEXT");
}

TEST(Normalize, NextCursorRules) {
  testing::NewsTopics topics;
  // A reply without entries ends the paging, even though it names a next cursor.
  EXPECT_EQ(normalize(reply({}, "NEXT"), "")["next"], "");
  // "*" is the mark for the first page, so following it would start the list again.
  EXPECT_EQ(normalize(reply({entry("1")}, "*"), "")["next"], "");
  // A service that repeats the cursor it was asked with has no further page; a different one is
  // passed on.
  EXPECT_EQ(normalize(reply({entry("1")}, "C2"), "C2")["next"], "");
  EXPECT_EQ(normalize(reply({entry("1")}, "C3"), "C2")["next"], "C3");
  Json without = reply({entry("1")});
  without.erase("nextCursorMark");
  EXPECT_EQ(normalize(without, "")["next"], "");
  const std::string kNext = "소식 페이지 정보를 확인하지 못했습니다.";
  // The reply's cursor meets the same limits as the caller's, at most 2048 characters and no
  // control characters, so a cursor that is offered can also be sent back.
  EXPECT_EQ(message_of([] { normalize(reply({entry("1")}, std::string(2049, 'c')), ""); }), kNext);
  EXPECT_EQ(message_of([] { normalize(reply({entry("1")}, "a\tb"), ""); }), kNext);
  Json number = reply({entry("1")});
  // A missing mark means the last page, but a mark of the wrong type fails the reply.
  number["nextCursorMark"] = 5;
  EXPECT_EQ(message_of([&] { normalize(number, ""); }), kNext);
}

TEST(Normalize, RefusesReplyShapes) {
  testing::NewsTopics topics;
  const std::string kShape = "소식 응답 형식을 확인하지 못했습니다.";
  std::vector<Json> many;
  for (int i = 0; i < 26; ++i)
    many.push_back(entry(std::to_string(i)));
  // A page is asked for with 25 entries, so 26 are refused as a whole rather than cut, and exactly
  // 25 pass.
  EXPECT_EQ(message_of([&] { normalize(reply(many), ""); }), kShape);
  many.pop_back();
  EXPECT_EQ(normalize(reply(many), "")["items"].size(), 25u);
  EXPECT_EQ(message_of([] { normalize(Json{{"resultList", {{"result", "x"}}}}, ""); }), kShape);
  // A missing member is a KeyError and a wrong container a TypeError. feed() turns both into the
  // connection sentence when they come from a reply.
  EXPECT_THROW(normalize(Json::object(), ""), KeyError);
  EXPECT_THROW(normalize(Json{{"resultList", Json::object()}}, ""), KeyError);
  EXPECT_THROW(normalize(Json::array(), ""), TypeError);

  Json kinds = entry("1");
  kinds["pubTypeList"]["pubType"] = "Review";
  EXPECT_EQ(message_of([&] { normalize(reply({kinds}), ""); }), "문헌 유형을 확인하지 못했습니다.");
  Json untitled = entry("1");
  untitled.erase("title");
  // One unusable entry fails the whole reply; the good entry "2" is not returned on its own.
  EXPECT_EQ(message_of([&] {
              normalize(reply({entry("2"), untitled}), "");
            }),
            "소식의 출처를 확인하지 못했습니다.");
  // The id becomes the last part of the article's address, where a slash would add another path
  // step.
  Json bad_id = entry("1/2");
  EXPECT_EQ(message_of([&] { normalize(reply({bad_id}), ""); }),
            "소식의 원문 주소를 확인하지 못했습니다.");
  Json no_source = entry("1");
  no_source.erase("source");
  EXPECT_THROW(normalize(reply({no_source}), ""), KeyError);
  EXPECT_THROW(normalize(reply({Json::array()}), ""), TypeError);
  Json journal = entry("1");
  // An absent journal counts as empty, but one that is present with the wrong type is an error.
  journal["journalInfo"] = "J";
  EXPECT_THROW(normalize(reply({journal}), ""), TypeError);
}

TEST_F(Feed, EveryFailedFetchWithoutCacheGivesTheConnectionSentence) {
  std::vector<Json> many;
  for (int i = 0; i < 26; ++i)
    many.push_back(entry(std::to_string(i)));
  Json kinds = entry("1");
  kinds["pubTypeList"]["pubType"] = 7;
  Json untitled = entry("1");
  untitled.erase("title");
  // Each case either throws as a transport would or returns bytes that the feed must refuse.
  // Called directly, normalize() gives some of these replies sentences of their own; through
  // feed() all of them end in the same one.
  const std::vector<std::pair<const char*, std::function<std::string()>>> failures = {
      {"refused", []() -> std::string { throw OsError("Connection refused"); }},
      {"status 503", []() -> std::string { throw HttpError("HTTP Error 503", 503); }},
      {"time-out", []() -> std::string { throw TimeoutError("timed out"); }},
      {"not JSON", [] { return std::string("<html>"); }},
      {"not UTF-8", [] { return std::string("{\"a\": \"\xff\"}"); }},
      {"too large", [] { return std::string(4194305, ' '); }},
      {"26 entries", [&] { return reply(many).dump(); }},
      {"pubType not a list", [&] { return reply({kinds}).dump(); }},
      {"entry without title", [&] { return reply({untitled}).dump(); }},
      {"no resultList", [] { return std::string("{}"); }},
      {"a list", [] { return std::string("[]"); }},
  };
  for (const auto& [name, answer] : failures) {
    // The lambda refers to the current case, so it is valid only during this pass; a new one
    // replaces it each time and again after the loop.
    service.answer = [&](const medical_news::FeedRequest&) { return answer(); };
    EXPECT_EQ(message_of([&] { feed(); }), kNoFeed) << name;
  }
  // Nothing is written when the fetch fails.
  EXPECT_TRUE(std::filesystem::is_empty(cache.path()));
  // A reply of exactly the cap is read.
  std::string body = reply({entry("1")}).dump();
  // Fills the reply up to the cap with spaces, which JSON allows after the value.
  body.resize(4194304, ' ');
  service.answer = [&](const medical_news::FeedRequest&) { return body; };
  EXPECT_EQ(feed()["items"].size(), 1u);
}

TEST(CacheName, IsTheDigestOfTheSortedAsciiKey) {
  testing::NewsTopics topics;
  EXPECT_EQ(
      medical_news::cache_name(conditions("x"), ""),
      secure_store::sha256_hex(R"([{"days": 7, "specialty": "x", "topic": ""}, ""])") + ".json");
  EXPECT_EQ(medical_news::cache_name(conditions("한글", "T", 30), "C/2"),
            secure_store::sha256_hex(
                R"([{"days": 30, "specialty": "\ud55c\uae00", "topic": "T"}, "C/2"])") +
                ".json");
}

// The topics that ship: the pharmacy profile and every specialty of the
// specialty profiles, each with a name and a query; topics a query can quote.
TEST(ShippedTopics, CoverPharmacyAndEverySpecialty) {
  json::FileReadOptions options;
  // One mebibyte, for each of the two files.
  options.maximum = 1048576;
  const std::string assets = std::string(VELMORA_SOURCE_DIR) + "/assets/";
  Json shipped = json::read_file(assets + "news-topics.json", options);
  Json specialties = json::read_file(assets + "specialty-profiles.json", options);
  std::vector<std::string> expected = {"pharmacy"};
  for (const Json& s : specialties)
    expected.push_back(s["id"]);
  // Pharmacy and eighteen specialties. The ids are later compared in order, so the topics file
  // must list pharmacy first and then follow the order of the specialty file.
  ASSERT_EQ(expected.size(), 19u);
  std::vector<std::string> ids;
  for (const Json& p : shipped["profiles"]) {
    ids.push_back(p["id"]);
    EXPECT_FALSE(p["name"].get<std::string>().empty()) << p.dump();
    EXPECT_FALSE(p["query"].get<std::string>().empty()) << p.dump();
  }
  EXPECT_EQ(ids, expected);
  std::set<std::string> topic_ids;
  for (const Json& t : shipped["topics"]) {
    std::string id = t["id"];
    // The search puts the topic id between double quotes, so a quote inside it would end the
    // phrase early.
    EXPECT_TRUE(!id.empty() && id.find('"') == std::string::npos) << id;
    EXPECT_FALSE(t["name"].get<std::string>().empty()) << id;
    // insert() reports false for an id that is already in the set, which exposes duplicates.
    EXPECT_TRUE(topic_ids.insert(id).second) << id;
  }
  EXPECT_FALSE(topic_ids.empty());

  // Installs the shipped topics as the program's own, so that the real check runs on each pair of
  // profile and topic.
  testing::NewsTopics installed(shipped);
  for (const std::string& id : ids)
    for (const std::string& topic : topic_ids)
      EXPECT_NO_THROW(conditions(id, topic, 30)) << id << " " << topic;
}

}  // namespace
}  // namespace velmora
