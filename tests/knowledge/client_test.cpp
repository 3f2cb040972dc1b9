// The client object: URL and token checks, one request and its envelope,
// registration.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/errors.h"
#include "knowledge/knowledge_client.h"
#include "tests/support/fake_opener.h"

namespace velmora {
namespace {

using knowledge_client::Client;
using testing::FakeOpener;

// Builds a Client over a FakeOpener, which records requests and plays the server, and checks what
// the client refuses, what it sends and how it reads replies. The constructor checks the URL first
// and then the token. A request goes out as one JSON POST under /v1/, and its reply must be an
// envelope with ok, data and an optional version. A changed version empties the client's cache,
// and an automatic client registers its token once. Expected error messages are compared word for
// word.
const std::string kToken(43, 'A');

// Returns the message of the KnowledgeError thrown by the constructor, or an empty string when the
// Client is built. No request is made here, and an exception of another type escapes and fails the
// test.
std::string refusal(std::string_view url, const Json& token, bool loopback = false) {
  try {
    Client c(url, token, {.opener = std::make_shared<FakeOpener>(), .allow_loopback = loopback});
    return "";
  } catch (const KnowledgeError& e) {
    return e.what();
  }
}

const char* const kUrl = "검색 서버는 인증된 HTTPS 주소여야 합니다.";
const char* const kToken_ = "서버 접속 정보를 확인하지 못했습니다.";

TEST(ClientConstruction, BaseUrls) {
  struct Case {
    const char* url;
    bool loopback;
    const char* error;
  } cases[] = {
      {"https://k.example", false, ""},
      {"https://k.example/", false, ""},
      {"https://k.example:8443", false, ""},
      {"HTTPS://K.example", false, ""},
      {"https://k.example/api", false, kUrl},
      {"https://user@k.example", false, kUrl},
      {"https://user:pw@k.example", false, kUrl},
      {"https://k.example?x=1", false, kUrl},
      {"https://k.example?", false, ""},
      {"https://k.example#top", false, kUrl},
      {"https://", false, kUrl},
      {"ftp://k.example", false, kUrl},
      {"http://k.example", false, kUrl},
      {"http://127.0.0.1:8080", false, kUrl},
      {"http://127.0.0.1:8080", true, ""},
      {"http://127.0.0.1", true, ""},
      {"http://localhost:8080", true, kUrl},
      {"http://k.example", true, kUrl},
      {"", false, kUrl},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.url, kToken, c.loopback), c.error) << c.url;
}

// A plain token may have 32 to 256 characters, so 31 and 257 fail. The dotted form is 32
// lower-case hex digits, a dot and a second part, for which 43 characters pass and 31 fail. An
// equals sign is refused, and so is a value that is not a string, such as 42 or null.
TEST(ClientConstruction, Tokens) {
  const std::string hex(32, 'a');
  struct Case {
    Json token;
    const char* error;
  } cases[] = {
      {std::string(32, 'x'), ""},
      {std::string(31, 'x'), kToken_},
      {std::string(256, '-'), ""},
      {std::string(257, '_'), kToken_},
      {hex + "." + std::string(43, 'Z'), ""},
      {std::string(32, 'A') + "." + std::string(43, 'Z'), kToken_},  // upper-case hex refused
      {hex + "." + std::string(31, 'Z'), kToken_},
      {std::string(40, 'x') + "=", kToken_},
      {42, kToken_},
      {nullptr, kToken_},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal("https://k.example", c.token), c.error) << c.token;
  // The URL is checked first.
  EXPECT_EQ(refusal("http://k.example", 42), kUrl);
}

TEST(ClientRequest, SendsPostWithTheFourHeaders) {
  auto opener = FakeOpener::service([](auto&, auto&) { return Json("x"); });
  Client client("https://k.example/", kToken, {.opener = opener});
  // The trailing slash is dropped, so joining the route gives one slash before v1 and not two.
  EXPECT_EQ(client.url(), "https://k.example");
  EXPECT_EQ(client.request("terms", Json{{"query", "아"}, {"page", 0}}), "x");
  auto request = opener->requests().at(0);
  EXPECT_EQ(request.url, "https://k.example/v1/terms");
  EXPECT_EQ(request.method, "POST");
  // The match is byte for byte: keys keep the order they were given in, query before page, and the
  // Korean letter travels as UTF-8 and not as an escape.
  EXPECT_EQ(request.body, "{\"query\":\"아\",\"page\":0}");
  // Vector equality makes the order of the headers part of the check, along with their number.
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"},
                                                           {"Accept", "application/json"},
                                                           {"User-Agent", "Velmora/1.0.6"},
                                                           {"Authorization", "Bearer " + kToken}};
  EXPECT_EQ(request.headers, headers);
}

TEST(ClientRequest, BodyLimit) {
  auto opener = FakeOpener::service([](auto&, auto&) { return Json(nullptr); });
  Client client("https://k.example", kToken, {.opener = opener});
  // {"query":"..."} is 12 bytes around the text.
  EXPECT_NO_THROW(client.request("terms", Json{{"query", std::string(16384 - 12, 'a')}}));
  // One more letter makes the body 16385 bytes. The limit is inclusive, and the single recorded
  // request shows that the larger body never reached the opener.
  try {
    client.request("terms", Json{{"query", std::string(16385 - 12, 'a')}});
    FAIL();
  } catch (const KnowledgeError& e) {
    EXPECT_STREQ(e.what(), "검색 요청이 너무 큽니다.");
  }
  EXPECT_EQ(opener->requests().size(), 1u);
}

// Builds a valid envelope of exactly size bytes. The head takes 19 and the tail 2, so 1000000
// leaves 999979 letters of data. A size under 21 would wrap the unsigned subtraction.
std::string padded_reply(std::size_t size) {
  std::string head = "{\"ok\":true,\"data\":\"";
  std::string tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

TEST(ClientRequest, ReplyLimit) {
  auto opener = std::make_shared<FakeOpener>();
  Client client("https://k.example", kToken, {.opener = opener});
  opener->set_handler([](auto&) { return FakeOpener::reply(padded_reply(1000000)); });
  EXPECT_EQ(client.request("terms", Json::object()).get<std::string>().size(), 1000000u - 21);
  // The same route and payload are sent again and the new handler's reply is the one judged, so
  // request does not answer from the cache.
  opener->set_handler([](auto&) { return FakeOpener::reply(padded_reply(1000001)); });
  try {
    client.request("terms", Json::object());
    FAIL();
  } catch (const KnowledgeError& e) {
    EXPECT_STREQ(e.what(), "서버 응답 크기를 초과했습니다.");
  }
}

// The ok field must be the boolean true, and data must be present though it may be null. A
// version, when given, must be a string of at most 80 characters: the Korean letter with 79 more
// is 82 bytes yet passes, so characters are counted and not bytes.
TEST(ClientRequest, Envelopes) {
  const char* const bad = "검색 서버가 요청을 처리하지 못했습니다.";
  const char* const version = "서버 자료 버전을 확인하지 못했습니다.";
  struct Case {
    std::string body;
    const char* error;
  } cases[] = {
      {R"({"ok":true,"data":null})", ""},
      {R"({"ok":true,"data":[1],"extra":2})", ""},
      {R"({"ok":1,"data":1})", bad},
      {R"({"ok":"true","data":1})", bad},
      {R"({"ok":true})", bad},
      {R"({"data":1})", bad},
      {R"([true])", bad},
      {R"({"ok":true,"data":1,"version":")" + std::string(80, 'v') + "\"}", ""},
      {R"({"ok":true,"data":1,"version":")" + std::string(81, 'v') + "\"}", version},
      {R"({"ok":true,"data":1,"version":"가)" + std::string(79, 'v') + "\"}", ""},
      {R"({"ok":true,"data":1,"version":5})", version},
      {R"({"ok":true,"data":1,"version":null})", version},
  };
  // Each case gets its own client, so no version or cached reply carries over from the case
  // before.
  for (const Case& c : cases) {
    auto opener = std::make_shared<FakeOpener>([&](auto&) { return FakeOpener::reply(c.body); });
    Client client("https://k.example", kToken, {.opener = opener});
    std::string got;
    try {
      client.request("terms", Json::object());
    } catch (const KnowledgeError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.error) << c.body;
  }
  // Not JSON at all: the reader's value error passes unchanged.
  Client client(
      "https://k.example", kToken,
      {.opener = std::make_shared<FakeOpener>([](auto&) { return FakeOpener::reply("<html>"); })});
  EXPECT_THROW(client.request("terms", Json::object()), ValueError);
}

TEST(ClientRequest, VersionChangeEmptiesTheCacheAndIsReturned) {
  std::string version = "v1";
  // Each fetched reply carries the next number, so a repeated number proves that the call was
  // answered from the cache.
  int n = 0;
  auto opener =
      std::make_shared<FakeOpener>([&](auto&) { return FakeOpener::envelope(++n, version); });
  Client client("https://k.example", kToken, {.opener = opener});
  EXPECT_EQ(client.call("product", Json{{"id", "1"}}), 1);
  EXPECT_EQ(client.version(), "v1");
  EXPECT_EQ(client.call("product", Json{{"id", "1"}}), 1);  // cached
  version = "v2";
  EXPECT_EQ(client.call("product", Json{{"id", "2"}}), 2);
  EXPECT_EQ(client.version(), "v2");
  EXPECT_EQ(client.call("product", Json{{"id", "1"}}), 3);  // cache was emptied
  // The reply sent after this leaves v2 and the cache in place: product 3 is fetched as 4, while
  // product 1 still gives the 3 stored earlier.
  version = "";
  EXPECT_EQ(client.call("product", Json{{"id", "3"}}), 4);
  EXPECT_EQ(client.version(), "v2");
  EXPECT_EQ(client.call("product", Json{{"id", "1"}}), 3);
}

// Without automatic, register_token sends nothing. Eight threads then race on one client, and all
// are joined before the count is read, so one request means that they shared one registration.
TEST(ClientRegistration, OnlyWhenAutomaticAndOnceAcrossThreads) {
  auto opener = FakeOpener::service([](auto&, auto&) { return Json(1); });
  Client manual("https://k.example", kToken, {.opener = opener});
  manual.register_token();
  EXPECT_EQ(opener->requests().size(), 0u);

  Client automatic("https://k.example", kToken, {.opener = opener, .automatic = true});
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { automatic.register_token(); });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(opener->count("register"), 1u);
  EXPECT_EQ(opener->payloads("register").at(0), Json::object());
  EXPECT_TRUE(automatic.registered());
}

// The reply's data must be an object whose registered field is the boolean true. A string, the
// number 1, a missing field and a bare true outside an object each raise the error and leave
// registered() false.
TEST(ClientRegistration, RegisteredMustBeTheLiteralTrue) {
  for (Json data :
       {Json{{"registered", "true"}}, Json{{"registered", 1}}, Json::object(), Json(true)}) {
    auto opener = std::make_shared<FakeOpener>([&](auto&) { return FakeOpener::envelope(data); });
    Client client("https://k.example", kToken, {.opener = opener, .automatic = true});
    try {
      client.register_token();
      FAIL() << data;
    } catch (const KnowledgeError& e) {
      EXPECT_STREQ(e.what(), "서버 접속을 준비하지 못했습니다.");
    }
    EXPECT_FALSE(client.registered());
  }
}

}  // namespace
}  // namespace velmora
