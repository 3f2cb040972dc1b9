// The call policy: whitelist, cache, pauses and the Korean sentences.
#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <thread>

#include "foundation/errors.h"
#include "knowledge/knowledge_client.h"
#include "tests/support/fake_opener.h"

namespace velmora {
namespace {

using knowledge_client::Client;
using testing::FakeOpener;

const std::string kToken(43, 'A');
const char* const kConnect =
    "검색 서버에 연결하지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.";
// Shown while a general pause runs; the client answers with it without sending a request.
const char* const kRetry = "검색 서버 연결을 다시 확인하고 있습니다. 잠시 후 다시 시도해 주세요.";

// A client on a scripted opener with a clock the test moves.
struct Fixture {
  // Seconds on the clock that cache lifetimes and pauses are measured against. Tests move only
  // this one; wall stays put and serves the times printed in sentences, so an expected sentence
  // stays the same while a pause runs down.
  double now = 1000;
  double wall = 1709616000;  // 2024-03-05 05:20 UTC
  std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
  Client client;
  int served = 0;

  // With automatic set, the client registers before its first call, and that request shows up in
  // the opener's routes. It is off by default so that request counts cover only the calls a test
  // makes. The clock and handler lambdas hold this, so a Fixture must stay where it was built.
  explicit Fixture(bool automatic = false)
      : client("https://k.example", kToken, {.opener = opener, .automatic = automatic}) {
    client.set_clocks_for_testing([this] { return now; }, [this] { return wall; });
    answer_counting();
  }
  // Each reply carries a running number, so the value tells a cached answer from a new one: a
  // repeated 1 came from the cache, a 2 from the server. Registrations are not counted.
  void answer_counting() {
    opener->set_handler([this](const knowledge_transport::Request& r) {
      if (FakeOpener::route_of(r) == "register")
        return FakeOpener::envelope(Json{{"registered", true}});
      return FakeOpener::envelope(++served);
    });
  }
  // Returns the sentence of a failed call, or "" when the call succeeded. Only KnowledgeError is
  // caught, so a failure of another type escapes and fails the test.
  std::string error(std::string_view route, const Json& payload, bool cache = true) {
    try {
      client.call(route, payload, cache);
      return "";
    } catch (const KnowledgeError& e) {
      return e.what();
    }
  }
  // Formats in the machine's own time zone, as the expected sentences need, so the tests hold in
  // any zone. In UTC, local_time(120) gives 05:22.
  std::string local_time(int seconds) const {
    std::time_t t = std::time_t(wall + seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%m월 %d일 %H:%M", &tm);
    return b;
  }
};

TEST(CallWhitelist, RefusesWithoutARequest) {
  Fixture f;
  const char* const refused = "지원하지 않는 검색 요청입니다.";
  EXPECT_EQ(f.error("register", Json::object()), refused);
  EXPECT_EQ(f.error("coverage", Json{{"x", 1}}), refused);
  EXPECT_EQ(f.error("products", Json{{"query", "a"}, {"limit", 5}}), refused);
  EXPECT_EQ(f.error("products", Json::array()), refused);
  EXPECT_EQ(f.error("nothing", Json::object()), refused);
  // All five were turned down before reaching the opener: a route not open to callers, an unknown
  // member, an extra member, a payload that is no object and an unknown route.
  EXPECT_EQ(f.opener->requests().size(), 0u);
  EXPECT_EQ(f.error("coverage", Json::object()), "");  // no pause was set
  EXPECT_EQ(f.opener->requests().size(), 1u);
}

TEST(CallCache, MemberOrderSharesAnEntry) {
  Fixture f;
  EXPECT_EQ(f.client.call("products", Json{{"query", "a"}, {"page", 0}}), 1);
  EXPECT_EQ(f.client.call("products", Json{{"page", 0}, {"query", "a"}}), 1);
  EXPECT_EQ(f.opener->requests().size(), 1u);
}

TEST(CallCache, ExpiresAtExactlyTenAndThirtySeconds) {
  Fixture f;
  EXPECT_EQ(f.client.call("terms", Json{{"query", "a"}}), 1);
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 2);
  f.now += 9.999;
  EXPECT_EQ(f.client.call("terms", Json{{"query", "a"}}), 1);
  f.now = 1010;
  EXPECT_EQ(f.client.call("terms", Json{{"query", "a"}}), 3);
  f.now = 1029.999;
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 2);
  f.now = 1030;
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 4);
}

// Passing false skips the lookup but still stores the reply, so the third call gets 2 from the
// cache rather than the older 1.
TEST(CallCache, CacheFalseAlwaysAsksAndRefreshes) {
  Fixture f;
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 1);
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}, false), 2);
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 2);
}

TEST(CallCache, CopiesAreIndependent) {
  Fixture f;
  f.opener->set_handler([](auto&) { return FakeOpener::envelope(Json{{"a", 1}}); });
  Json first = f.client.call("product", Json{{"id", "1"}});
  first["a"] = 2;
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), (Json{{"a", 1}}));
}

// The cache holds 96 entries. Using "0" again leaves "1" as the oldest, so storing "96" drops "1".
// The clock stands still, so no entry leaves by age.
TEST(CallCache, NinetySeventhKeyEvictsTheLeastRecentlyUsed) {
  Fixture f;
  for (int i = 0; i < 96; ++i)
    f.client.call("product", Json{{"id", std::to_string(i)}});
  f.client.call("product", Json{{"id", "0"}});  // a hit counts as a use
  f.client.call("product", Json{{"id", "96"}});
  EXPECT_EQ(f.served, 97);
  f.client.call("product", Json{{"id", "0"}});
  EXPECT_EQ(f.served, 97);
  f.client.call("product", Json{{"id", "1"}});  // evicted
  EXPECT_EQ(f.served, 98);
}

// Only a page that is an integer above zero puts a paged route into a scope: 1.0, "1", true and -1
// do not count. The catalog routes are bulk even at page 0 or without a page, and "supply" has no
// scope even at page 4.
TEST(CallPolicy, BudgetScopes) {
  using knowledge_client::budget_scope;
  struct Case {
    const char* route;
    Json payload;
    const char* scope;
  } cases[] = {
      {"catalog-terms", Json{{"page", 0}}, "bulk"},
      {"catalog-products", Json::object(), "bulk"},
      {"terms", Json{{"page", 0}}, ""},
      {"terms", Json{{"page", 1}}, "bulk"},
      {"products", Json{{"page", 3}}, "bulk"},
      {"products", Json{{"page", 1.0}}, ""},
      {"dur", Json{{"page", 2}}, "reference"},
      {"section", Json{{"page", "1"}}, ""},
      {"section", Json{{"page", true}}, ""},
      {"section", Json{{"page", -1}}, ""},
      {"supply", Json{{"page", 4}}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(budget_scope(c.route, c.payload), c.scope) << c.route << c.payload;
}

// The result pairs the body's error code with the seconds to wait. Whole numbers are clamped to 1
// to 86400, so "0" and "-5" give 1. Anything else, such as a date, a fraction, a full-width digit
// or no header, gives 60.
TEST(CallPolicy, RetryDetails) {
  using knowledge_transport::Headers;
  using knowledge_transport::HttpStatusError;
  auto details = [](std::optional<std::string> after, std::string body) {
    Headers h;
    if (after) h.add("retry-after", *after);
    return knowledge_client::retry_details(HttpStatusError("u", 429, "", h, body));
  };
  struct Case {
    std::optional<std::string> after;
    int seconds;
  } cases[] = {{"0", 1},    {"100000", 86400},  {"120", 120}, {"86400", 86400},
               {"-5", 1},   {std::nullopt, 60}, {"soon", 60}, {"Wed, 21 Oct 2026 07:28:00 GMT", 60},
               {"1.5", 60}, {"９", 60},         {"", 60}};
  for (const Case& c : cases)
    EXPECT_EQ(details(c.after, "").second, c.seconds) << c.after.value_or("-");
  EXPECT_EQ(details("1", R"({"error":"BULK_BUDGET"})").first, "BULK_BUDGET");
  EXPECT_EQ(details("1", R"({"other":1})").first, "");
  EXPECT_EQ(details("1", R"([1])").first, "");
  EXPECT_EQ(details("1", "not json").first, "");
  // The code is passed on as the JSON value it was, not only as a string, so callers must compare
  // it with that in mind.
  EXPECT_EQ(details("1", R"({"error":7})").first, 7);
  std::string padded = R"({"error":"BULK_BUDGET","pad":")";
  // Fills the body to exactly 16384 bytes, the 2 being the closing quote and brace. That is the
  // largest body whose code is read; one more byte and the code comes back empty.
  padded += std::string(16384 - padded.size() - 2, 'x') + "\"}";
  EXPECT_EQ(details("1", padded).first, "BULK_BUDGET");
  padded.insert(padded.size() - 2, "x");
  EXPECT_EQ(details("1", padded).first, "");
}

// The refusal of "terms" page 1 also stops "catalog-terms", which shares its scope, with the same
// sentence and no request. Page 0 and other routes go on. With Retry-After 120, the pause still
// holds at 119 seconds and is over at 120.
TEST(CallPolicy, BulkBudgetPausesOnlyItsScope) {
  Fixture f;
  f.opener->set_handler([](auto&) -> knowledge_transport::Response {
    FakeOpener::status(429, R"({"error":"BULK_BUDGET"})", {{"Retry-After", "120"}});
  });
  std::string sentence =
      "전체 목록·추가 쪽 조회가 많아 " + f.local_time(120) +
      "까지 해당 조회가 제한됩니다. 검색어를 입력하는 일반 검색은 계속 사용할 수 있습니다.";
  EXPECT_EQ(f.error("terms", Json{{"query", "a"}, {"page", 1}}), sentence);
  f.answer_counting();
  f.now += 119;
  std::size_t before = f.opener->requests().size();
  EXPECT_EQ(f.error("catalog-terms", Json{{"page", 0}}), sentence);
  EXPECT_EQ(f.opener->requests().size(), before);
  EXPECT_EQ(f.error("terms", Json{{"query", "a"}, {"page", 0}}), "");
  EXPECT_EQ(f.error("product", Json{{"id", "1"}}), "");
  EXPECT_EQ(f.error("dur", Json{{"page", 1}}), "");
  f.now += 1;
  EXPECT_EQ(f.error("catalog-terms", Json{{"page", 0}}), "");
}

TEST(CallPolicy, ReferenceAndEnrollmentBudgets) {
  Fixture f;
  f.opener->set_handler([](auto&) -> knowledge_transport::Response {
    FakeOpener::status(429, R"({"error":"REFERENCE_BUDGET"})", {{"Retry-After", "60"}});
  });
  EXPECT_EQ(
      f.error("dur", Json{{"page", 2}}),
      "긴 설명의 추가 쪽 조회가 많아 " + f.local_time(60) +
          "까지 해당 조회가 제한됩니다. 검색어를 입력하는 일반 검색은 계속 사용할 수 있습니다.");
  f.opener->set_handler([](auto&) -> knowledge_transport::Response {
    FakeOpener::status(429, R"({"error":"ENROLLMENT_BUDGET"})", {{"Retry-After", "600"}});
  });
  std::string enrollment = "이 인터넷 연결에서 새 접속 준비가 많았습니다. " + f.local_time(600) +
                           " 이후 다시 연결할 수 있습니다.";
  // This call reaches the server although the reference pause is still running, since that pause
  // covers only its own scope.
  EXPECT_EQ(f.error("product", Json{{"id", "1"}}), enrollment);
  f.answer_counting();
  f.now += 599;
  // A different id is refused too, and with the enrollment sentence instead of kRetry: a general
  // pause can carry its own text.
  EXPECT_EQ(f.error("product", Json{{"id", "2"}}), enrollment);  // a general pause
  f.now += 1;
  EXPECT_EQ(f.error("product", Json{{"id", "2"}}), "");
}

// Each case gets a new Fixture, so no pause carries over. The second 429 has a body above 16384
// bytes, so its BULK_BUDGET code is not read and it counts as a plain 429 with a general pause.
TEST(CallPolicy, StatusSentencesAndPauses) {
  struct Case {
    int status;
    std::string body;
    const char* sentence;
    double pause;
  } cases[] = {
      {429, "", "요청이 잠시 몰렸습니다. 1분 뒤 다시 검색해 주세요.", 60},
      {429, R"({"error":"BULK_BUDGET","pad":")" + std::string(16400, 'x') + "\"}",
       "요청이 잠시 몰렸습니다. 1분 뒤 다시 검색해 주세요.", 60},
      {403, "", "서버 접속이 제한되었습니다. 운영자에게 알려 주세요.", 3},
      {404, "{}", "서버에서 해당 자료를 찾지 못했습니다. 목록을 다시 검색해 주세요.", 3},
      {500, "", kConnect, 3},
      {302, "", kConnect, 3},
      {400, "", kConnect, 3},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.client.call("product", Json{{"id", "cached"}});
    f.opener->set_handler(
        [&](auto&) -> knowledge_transport::Response { FakeOpener::status(c.status, c.body); });
    EXPECT_EQ(f.error("product", Json{{"id", "1"}}), c.sentence) << c.status;
    f.answer_counting();
    std::size_t before = f.opener->requests().size();
    f.now += c.pause - 0.001;
    EXPECT_EQ(f.error("product", Json{{"id", "2"}}), kRetry) << c.status;
    // Cached answers are still given during a pause. After a 60 second pause the entry itself
    // would be past its 30 seconds, so only the short pauses can show this.
    if (c.pause < 30) {
      EXPECT_EQ(f.client.call("product", Json{{"id", "cached"}}), 1);
    }
    EXPECT_EQ(f.opener->requests().size(), before);
    f.now += 0.001;
    EXPECT_EQ(f.error("product", Json{{"id", "2"}}), "") << c.status;
  }
}

// A 409 means the kept answers may be out of date, so the whole cache goes, not just the failed
// key: id "1" is asked again and gets 2. The three requests are the first call, the 409 and this
// repeat.
TEST(CallPolicy, ConflictEmptiesTheCacheWithoutPause) {
  Fixture f;
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 1);
  f.opener->set_handler([](auto&) -> knowledge_transport::Response { FakeOpener::status(409); });
  EXPECT_EQ(f.error("product", Json{{"id", "2"}}),
            "자료가 새로 갱신되었습니다. 「서버 자료 다시 확인」을 눌러 주세요.");
  f.answer_counting();
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), 2);  // asked again, at once
  EXPECT_EQ(f.opener->requests().size(), 3u);
}

TEST(CallPolicy, OtherFailuresPauseThreeSeconds) {
  struct Case {
    std::function<knowledge_transport::Response()> fail;
    const char* sentence;
  } cases[] = {
      {[]() -> knowledge_transport::Response {
         throw knowledge_transport::TransportError("Search x");
       },
       kConnect},
      {[]() -> knowledge_transport::Response { throw TimeoutError("Search deadline exceeded"); },
       kConnect},
      {[] { return FakeOpener::reply("not json"); }, kConnect},
      {[] { return FakeOpener::reply(std::string(1000001, ' ')); },
       "서버 응답 크기를 초과했습니다."},
      {[] { return FakeOpener::reply(R"({"ok":false,"data":1})"); },
       "검색 서버가 요청을 처리하지 못했습니다."},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.opener->set_handler([&](auto&) { return c.fail(); });
    EXPECT_EQ(f.error("product", Json{{"id", "1"}}), c.sentence);
    f.answer_counting();
    f.now += 2.999;
    EXPECT_EQ(f.error("product", Json{{"id", "1"}}), kRetry);
    f.now += 0.001;
    EXPECT_EQ(f.error("product", Json{{"id", "1"}}), "");
  }
}

// A 401 on a call makes the client register again and repeat the call once. The counter lets only
// the first product request fail, giving register, product, register, product.
TEST(CallRegistration, A401ReRegistersOnce) {
  Fixture f(true);
  int unauthorised = 1;
  f.opener->set_handler([&](const knowledge_transport::Request& r) {
    if (FakeOpener::route_of(r) == "register")
      return FakeOpener::envelope(Json{{"registered", true}});
    if (unauthorised-- > 0) FakeOpener::status(401);
    return FakeOpener::envelope("fine");
  });
  EXPECT_EQ(f.client.call("product", Json{{"id", "1"}}), "fine");
  EXPECT_EQ(f.opener->routes(),
            (std::vector<std::string>{"register", "product", "register", "product"}));

  Fixture g(true);
  g.opener->set_handler([&](const knowledge_transport::Request& r) {
    if (FakeOpener::route_of(r) == "register")
      return FakeOpener::envelope(Json{{"registered", true}});
    FakeOpener::status(401);
  });
  EXPECT_EQ(g.error("product", Json{{"id", "1"}}), kConnect);
  // When the repeat also gets a 401, the client stops after four requests instead of looping, and
  // the failure sets the usual pause of three seconds.
  EXPECT_EQ(g.opener->routes().size(), 4u);
  g.now += 2.9;
  EXPECT_EQ(g.error("product", Json{{"id", "1"}}), kRetry);
}

TEST(CallRegistration, FailuresOfTheRegistrationItself) {
  Fixture f(true);
  f.opener->set_handler([](auto&) -> knowledge_transport::Response { FakeOpener::status(401); });
  EXPECT_EQ(f.error("product", Json{{"id", "1"}}), kConnect);
  // A 401 from the registration itself is not retried, and the product request is never sent.
  EXPECT_EQ(f.opener->routes(), std::vector<std::string>{"register"});

  Fixture g(true);
  // A well-formed reply that does not confirm the registration is a failure too, with its own
  // sentence and a pause.
  g.opener->set_handler([](auto&) { return FakeOpener::envelope(Json{{"registered", false}}); });
  EXPECT_EQ(g.error("product", Json{{"id", "1"}}), "서버 접속을 준비하지 못했습니다.");
  g.now += 2.9;
  EXPECT_EQ(g.error("product", Json{{"id", "1"}}), kRetry);
}

// While one thread is held inside the registration, a second call must fail at once rather than
// wait for it. Were it to wait, the test would hang, since release is set only after that call
// returns.
TEST(CallRegistration, BusyRegistrationLock) {
  Fixture f(true);
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  f.opener->set_handler([&](const knowledge_transport::Request& r) {
    if (FakeOpener::route_of(r) == "register") {
      entered.set_value();
      released.wait();
      return FakeOpener::envelope(Json{{"registered", true}});
    }
    return FakeOpener::envelope(1);
  });
  std::thread slow([&] { f.error("product", Json{{"id", "1"}}); });
  // Makes sure the slow thread is inside the registration before the second call starts.
  entered.get_future().wait();
  EXPECT_EQ(f.error("product", Json{{"id", "2"}}),
            "서버 접속을 준비하고 있습니다. 잠시 후 다시 시도해 주세요.");
  release.set_value();
  slow.join();
}

// Request "a" is held in its handler until "b" has returned with version "v2". The late reply
// still reaches its caller, but it must not enter the cache, where it would pass for data of the
// new version.
TEST(CallCache, AReplyOvertakenByAVersionChangeIsNotKept) {
  Fixture f;
  std::promise<void> a_sent, b_done;
  auto b_finished = b_done.get_future().share();
  f.opener->set_handler([&](const knowledge_transport::Request& r) {
    if (json::parse(r.body)["id"] == "a") {
      a_sent.set_value();
      b_finished.wait();
      return FakeOpener::envelope("old");  // no version: read before the change
    }
    return FakeOpener::envelope("new", "v2");
  });
  std::thread a([&] { EXPECT_EQ(f.client.call("product", Json{{"id", "a"}}), "old"); });
  a_sent.get_future().wait();
  EXPECT_EQ(f.client.call("product", Json{{"id", "b"}}), "new");
  b_done.set_value();
  a.join();
  // Set only after the join, so the held request still uses the handler above. "fresh" then proves
  // that "a" was asked again, while "b" stays cached because the version change came with its own
  // reply.
  f.opener->set_handler([](auto&) { return FakeOpener::envelope("fresh", "v2"); });
  EXPECT_EQ(f.client.call("product", Json{{"id", "a"}}), "fresh");
  EXPECT_EQ(f.client.call("product", Json{{"id", "b"}}), "new");  // its own change: kept
}

}  // namespace
}  // namespace velmora
