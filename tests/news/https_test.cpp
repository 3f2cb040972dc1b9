// The feed over its real transport against a loopback HTTPS literature
// service: the service's host is routed to 127.0.0.1 and trusted only
// through a test authority, and each test scripts the replies.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/errors.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_https.h"
#include "tests/news/news_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace velmora {
namespace {

using testing::entry;
using testing::reply;
using testing::ServerReply;
using testing::ServerRequest;

const std::string kNoFeed =
    "소식을 불러오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.";
// The test certificate and the route are both made for this name. Requests reach the loopback
// server only while the feed's address uses the same host.
constexpr const char* kHost = "www.ebi.ac.uk";

// Cuts the cursor out of the request target, still percent-encoded, so the first page shows as
// "%2A". The 11 is the length of "cursorMark=". When nothing follows the cursor, find() gives npos
// and substr() stops at the end of the text.
std::string cursor_of(const std::string& target) {
  const auto at = target.find("cursorMark=");
  if (at == std::string::npos) return "";
  return target.substr(at + 11, target.find('&', at) - at - 11);
}

// Header names are compared without regard to case, as HTTP requires. "" stands for a header that
// is absent.
std::string header_of(const ServerRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return value;
  return "";
}

// Makes `count` entries with running ids and the next cursor "C2": entries(3, 26) holds 26, 27 and
// 28.
Json entries(int count, int first = 1) {
  std::vector<Json> list;
  for (int i = first; i < first + count; ++i)
    list.push_back(entry(std::to_string(i)));
  return reply(list, "C2");
}

ServerReply json_reply(const Json& body) {
  ServerReply answer;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = body.dump();
  return answer;
}

// The order of the members matters. The server needs the authority's certificate when it is built,
// and its callback uses the mutex and the handler, so all three are declared before it and
// destroyed after it.
class FeedOverHttps : public ::testing::Test {
 protected:
  FeedOverHttps()
      : ca({kHost}),
        server([this](const ServerRequest& request) { return answer(request); },
               testing::LoopbackServer::Tls{ca.server_cert(), ca.server_key()}) {
    routing.ca_file = ca.ca_file().string();
    // The form is host:port:new host:new port. Only the connection is redirected; the address and
    // the name checked in the certificate stay those of the real service.
    routing.connect_to = {std::string(kHost) + ":443:127.0.0.1:" + std::to_string(server.port())};
  }

  // Replaces the reply for later requests. The lock is needed because the server may be calling
  // answer() at the same time.
  void script(std::function<ServerReply(const ServerRequest&)> reply) {
    std::lock_guard lock(mutex);
    handler = std::move(reply);
  }
  ServerReply answer(const ServerRequest& request) {
    std::function<ServerReply(const ServerRequest&)> reply;
    {
      // Copies the handler under the lock and runs it after the lock is released, so a handler
      // that takes long does not hold up script().
      std::lock_guard lock(mutex);
      reply = handler;
    }
    return reply(request);
  }

  // `force` makes the feed ask the service even when a fresh page is in the cache. No clock is set
  // here, unlike in the tests with the fake transport.
  Json feed(const std::string& cursor = "", bool force = false) {
    medical_news::FeedCall call;
    call.cursor = cursor;
    call.cache = cache.path();
    call.force = force;
    call.fetch = medical_news::https_fetch(routing);
    return medical_news::feed("x", "", 7, call);
  }
  // The sentence of a refused feed, or "" when a page came back.
  std::string failure(const std::string& cursor = "") {
    try {
      feed(cursor);
    } catch (const Error& error) {
      return error.what();
    }
    return "";
  }

  testing::NewsTopics topics;
  testing::TempDir cache;
  testing::TestCa ca;
  std::mutex mutex;
  std::function<ServerReply(const ServerRequest&)> handler = [](const ServerRequest&) {
    return json_reply(entries(2));
  };
  testing::LoopbackServer server;
  medical_news::HttpsRouting routing;
};

TEST(FeedTransport, TheRequestCarriesItsHeadersAndTheEightSecondTimeOut) {
  medical_news::FeedRequest request;
  request.url = "https://www.ebi.ac.uk/europepmc/webservices/rest/search?query=x";
  request.headers = {{"Accept", "application/json"}, {"User-Agent", "Velmora/medical-news"}};
  request.timeout = 8;
  request.limit = medical_news::MAX_RESPONSE;
  // Only translates the request and connects to nothing. Without a routing, no authority file and
  // no other destination are set, so the test's redirection cannot appear in an ordinary call.
  const http_get::Request get = medical_news::https_request(request);
  EXPECT_EQ(get.url, request.url);
  EXPECT_EQ(get.headers, (std::vector<std::string>{"Accept: application/json",
                                                   "User-Agent: Velmora/medical-news"}));
  EXPECT_EQ(get.timeout_seconds, 8);
  EXPECT_TRUE(get.ca_file.empty());
  EXPECT_TRUE(get.connect_to.empty());
}

TEST_F(FeedOverHttps, PagesFollowTheCursorUntilTheServiceRepeatsIt) {
  script([](const ServerRequest& request) {
    // The first page is asked for with "*", encoded as %2A; any other cursor gets the short last
    // page.
    if (cursor_of(request.target) == "%2A") return json_reply(entries(25));
    Json last = entries(3, 26);
    last["nextCursorMark"] = "C2";  // the cursor it was asked with: no further page
    return json_reply(last);
  });
  const Json first = feed();
  EXPECT_EQ(first["items"].size(), 25u);
  EXPECT_EQ(first["next"], "C2");
  EXPECT_EQ(first["items"][0]["abstract"], "Background\n\nText & more.");
  EXPECT_FALSE(first["cached"].get<bool>());

  // Another cursor is another cache name, so the second page is not answered from the first one's
  // file.
  const Json second = feed("C2");
  EXPECT_EQ(second["items"].size(), 3u);
  EXPECT_EQ(second["items"][0]["id"], "MED:26");
  EXPECT_EQ(second["next"], "");

  const std::vector<ServerRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_TRUE(seen[0].target.starts_with("/europepmc/webservices/rest/search?query=%28Q%29+AND+"))
      << seen[0].target;
  EXPECT_EQ(cursor_of(seen[0].target), "%2A");
  EXPECT_EQ(cursor_of(seen[1].target), "C2");
  EXPECT_EQ(header_of(seen[0], "Accept"), "application/json");
  EXPECT_EQ(header_of(seen[0], "User-Agent"), "Velmora/medical-news");
  // The request carries no cookie and no credentials.
  EXPECT_EQ(header_of(seen[0], "Cookie"), "");
  EXPECT_EQ(header_of(seen[0], "Authorization"), "");
}

TEST_F(FeedOverHttps, RetractedEntriesAreDroppedAndABodyOfExactlyTheCapIsRead) {
  Json body = entries(3);
  body["resultList"]["result"][1]["pubTypeList"]["pubType"] = {"Retracted Publication"};
  std::string raw = body.dump();
  // Spaces after the JSON value are legal, so the body grows to exactly the cap and still parses.
  // The three entries are far smaller than the cap, which keeps the subtraction from wrapping
  // around.
  raw.append(medical_news::MAX_RESPONSE - raw.size(), ' ');
  script([raw](const ServerRequest&) {
    ServerReply answer;
    answer.body = raw;
    return answer;
  });
  const Json page = feed();
  ASSERT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["items"][0]["id"], "MED:1");
  EXPECT_EQ(page["items"][1]["id"], "MED:3");
}

// Every failure of the service: the connection sentence without a cached
// page, the older page (stale, no next page) with one.
TEST_F(FeedOverHttps, FailuresEndInTheSentenceOrTheStalePage) {
  routing.timeout_seconds = 1;  // the program waits 8 s; the slow reply waits 3
  std::string over_cap = entries(1).dump();
  // One byte more than the cap, and still valid JSON, so only the size can be the reason for the
  // refusal.
  over_cap.append(medical_news::MAX_RESPONSE + 1 - over_cap.size(), ' ');
  Json not_a_list = entries(2);
  not_a_list["resultList"]["result"][0]["pubTypeList"]["pubType"] = "Journal Article";

  // Most cases carry a body that would give a good page by itself, so the failure must come from
  // the status, the delay, the size or the redirect.
  const std::vector<std::pair<std::string, ServerReply>> failures = [&] {
    std::vector<std::pair<std::string, ServerReply>> cases;
    cases.emplace_back("26 entries", json_reply(entries(26)));
    cases.emplace_back("a pubType that is not a list", json_reply(not_a_list));
    ServerReply unavailable;
    unavailable.status = 503;
    unavailable.reason = "Service Unavailable";
    unavailable.body = entries(2).dump();  // a good body under a bad status
    cases.emplace_back("503", unavailable);
    ServerReply broken = unavailable;
    broken.status = 500;
    broken.reason = "Internal Server Error";
    cases.emplace_back("500", broken);
    ServerReply slow = json_reply(entries(2));
    slow.delay = 3;
    cases.emplace_back("a reply past the time-out", slow);
    ServerReply large;
    large.body = over_cap;
    cases.emplace_back("a body over the cap", large);
    ServerReply moved = json_reply(entries(2));
    moved.status = 302;
    moved.reason = "Found";
    moved.headers.emplace_back("Location", "https://www.ebi.ac.uk/elsewhere");
    cases.emplace_back("a redirect", moved);
    return cases;
  }();

  for (const auto& [name, answer] : failures) {
    SCOPED_TRACE(name);
    // Removes the page stored by the previous case; with it in place the feed would return a page
    // instead of the sentence.
    std::filesystem::remove_all(cache.path());
    script([answer](const ServerRequest&) { return answer; });
    EXPECT_EQ(failure(), kNoFeed);
    // The whole folder was removed above, so after a failed fetch it may be missing or empty.
    EXPECT_FALSE(std::filesystem::exists(cache.path()) && !std::filesystem::is_empty(cache.path()));

    // Stores a good page first, then fails the service again. Without `force` the fresh page would
    // be returned from the cache and the failure never met.
    script([](const ServerRequest&) { return json_reply(entries(2)); });
    ASSERT_EQ(feed()["items"].size(), 2u);
    script([answer](const ServerRequest&) { return answer; });
    const Json stale = feed("", true);
    EXPECT_TRUE(stale["stale"].get<bool>());
    EXPECT_TRUE(stale["cached"].get<bool>());
    // The stored reply named "C2" as its next cursor, but a stale page offers none.
    EXPECT_EQ(stale["next"], "");
    EXPECT_EQ(stale["items"].size(), 2u);
  }
  // The redirect's target was never requested, so the 302 was treated as a failure and not
  // followed.
  for (const ServerRequest& request : server.requests())
    EXPECT_EQ(request.target.find("/elsewhere"), std::string::npos);
}

TEST_F(FeedOverHttps, AReplyThatTricklesEndsAtTheRequestsDeadline) {
  // Two bytes a second keep every wait short; the whole request still ends
  // at its deadline (the program's is the feed's eight seconds).
  routing.timeout_seconds = 5;
  // Shorter than the five seconds above, so the deadline is what ends this request.
  routing.deadline = std::chrono::seconds(1);
  ServerReply slow = json_reply(entries(2));
  slow.trickle = 0.5;
  script([slow](const ServerRequest&) { return slow; });
  EXPECT_EQ(failure(), kNoFeed);
  // With no routing given, the deadline is the request's own time-out.
  EXPECT_EQ(medical_news::https_request(medical_news::FeedRequest{.timeout = 8}).deadline,
            std::chrono::seconds(8));
}

}  // namespace
}  // namespace velmora
