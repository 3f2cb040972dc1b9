// The keep-alive transport against a loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "foundation/errors.h"
#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_fallback.h"
#include "knowledge/knowledge_transport.h"
#include "net/system_proxy.h"
#include "tests/support/fake_opener.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace velmora {
namespace {

using namespace knowledge_transport;
using testing::LoopbackServer;
using testing::ServerReply;
using testing::ServerRequest;

// X-Test is given twice on purpose, so that a test can see which of the two values is sent.
Request post(const std::string& url, const std::string& body = "{}") {
  Request r;
  r.url = url;
  r.body = body;
  r.headers = {{"Content-Type", "application/json"}, {"X-Test", "a"}, {"X-Test", "b"}};
  return r;
}

ServerReply ok(std::string body = R"({"ok":true,"data":1})") {
  ServerReply r;
  r.body = std::move(body);
  return r;
}

// Gives the message of a thrown Error, or an empty string when nothing was thrown. Exceptions of
// other types pass through and fail the test.
std::string failure(const std::function<void()>& f) {
  try {
    f();
    return "";
  } catch (const Error& e) {
    return e.what();
  }
}

TEST(Transport, SendsThePathBodyAndHeaders) {
  LoopbackServer server([](auto&) { return ok(); });
  KeepAliveOpener opener(server.url(), nullptr);
  Response r = opener.open(post(server.url() + "/v1/terms?x=1#f", R"({"query":"a"})"));
  EXPECT_EQ(r.status(), 200);
  // The first read takes the five bytes {"ok" and the next one continues from there to the end, so
  // reads consume the body.
  EXPECT_EQ(r.read(5), R"({"ok")");
  EXPECT_EQ(r.read(), R"(:true,"data":1})");
  ServerRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  // Neither the query ?x=1 nor the fragment #f is sent.
  EXPECT_EQ(seen.target, "/v1/terms");
  EXPECT_EQ(seen.body, R"({"query":"a"})");
  // Collects every value under a name, so a header sent twice would show up as two entries.
  auto header = [&](const std::string& name) {
    std::vector<std::string> values;
    for (auto& [n, v] : seen.headers)
      if (n == name) values.push_back(v);
    return values;
  };
  // Of the two X-Test values the later one wins and is sent once.
  EXPECT_EQ(header("X-Test"), std::vector<std::string>{"b"});
  EXPECT_EQ(header("Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
  EXPECT_EQ(header("Accept-Encoding"), std::vector<std::string>{"identity"});
  // The body {"query":"a"} is 13 bytes long.
  EXPECT_EQ(header("Content-Length"), std::vector<std::string>{"13"});
}

// The injected clock moves the time without waiting. The second request comes 24.999 seconds after
// the first and reuses its connection; the third comes exactly 25 seconds later, which is already
// too old, so a second connection is opened.
TEST(Transport, ReuseWithinTwentyFiveSeconds) {
  LoopbackServer server([](auto&) { return ok(); });
  KeepAliveOpener opener(server.url(), nullptr);
  double now = 100;
  opener.set_clock_for_testing([&] { return now; });
  opener.open(post(server.url() + "/v1/product"));
  now += 24.999;
  opener.open(post(server.url() + "/v1/product"));
  EXPECT_EQ(server.connections(), 1);
  now += 25;
  opener.open(post(server.url() + "/v1/product"));
  EXPECT_EQ(server.connections(), 2);
  // The expired connection is gone from the pool and just its replacement is idle.
  EXPECT_EQ(opener.idle_count(), 1u);
}

TEST(Transport, SevenAtOnceLeaveSixIdle) {
  // Every reply waits until all seven requests are in, so none can reuse another's connection.
  std::atomic<int> arrived{0};
  LoopbackServer server([&](auto&) {
    ++arrived;
    // The wait ends after 500 rounds of 10 ms, about 5 seconds, so a missing request fails the
    // counts below instead of hanging. That is also well inside the 10 seconds each caller allows.
    for (int i = 0; i < 500 && arrived < 7; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ok();
  });
  KeepAliveOpener opener(server.url(), nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 7; ++i)
    threads.emplace_back([&] { opener.open(post(server.url() + "/v1/product"), 10.0); });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(server.connections(), 7);
  // All seven connections become free, but the pool keeps no more than six.
  EXPECT_EQ(opener.idle_count(), 6u);
  opener.close();
  EXPECT_EQ(opener.idle_count(), 0u);
}

// A request on a pooled connection that turns out dead is sent again only where the table says so:
// for /v1/terms with page 0 or with no page. A later page and a product request report the error
// instead.
TEST(Transport, DroppedPooledConnectionRetriedOnlyForFirstTermPages) {
  struct Case {
    std::string path, body;
    bool retried;
  } cases[] = {
      {"/v1/terms", R"({"query":"a","page":0})", true},
      {"/v1/terms", R"({"query":"a"})", true},
      {"/v1/terms", R"({"query":"a","page":1})", false},
      {"/v1/product", R"({"id":"1"})", false},
  };
  for (const Case& c : cases) {
    LoopbackServer server([](auto&) { return ok(); });
    KeepAliveOpener opener(server.url(), nullptr);
    opener.open(post(server.url() + c.path, c.body));
    server.drop_connections();
    // Gives the close time to arrive, so that the pooled connection is already dead when the
    // second request picks it up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string error = failure([&] { opener.open(post(server.url() + c.path, c.body)); });
    EXPECT_EQ(error.empty(), c.retried) << c.body << error;
    // A retry shows as a second connection; without one the count stays at 1.
    EXPECT_EQ(server.connections(), c.retried ? 2 : 1) << c.body;
  }
  // A new connection that the server drops is never retried.
  LoopbackServer server([](auto&) {
    ServerReply r;
    r.drop = true;
    return r;
  });
  KeepAliveOpener opener(server.url(), nullptr);
  // The path and page 0 would allow a retry, so the new connection is the one reason for there
  // being none.
  EXPECT_THROW(opener.open(post(server.url() + "/v1/terms", R"({"page":0})")), OsError);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(Transport, ConnectionCloseIsNeverPooled) {
  LoopbackServer server([](auto&) {
    ServerReply r = ok();
    // The reply itself is complete and succeeds; the server's announcement that it will close is
    // what keeps the connection out of the pool.
    r.close = true;
    return r;
  });
  KeepAliveOpener opener(server.url(), nullptr);
  EXPECT_EQ(opener.open(post(server.url() + "/v1/product")).status(), 200);
  EXPECT_EQ(opener.idle_count(), 0u);
}

TEST(Transport, ShortAndOversizeBodies) {
  LoopbackServer server([](auto&) {
    ServerReply r = ok(std::string(60, 'x'));
    // The server announces 100 bytes but sends 60, so the body ends too early.
    r.announced = 100;
    return r;
  });
  KeepAliveOpener opener(server.url(), nullptr);
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/product")); }),
            "Incomplete search response");
  EXPECT_EQ(opener.idle_count(), 0u);

  // The limit is inclusive: 1,000,000 bytes pass and 1,000,001 are refused.
  server.set_handler([](auto&) { return ok(std::string(1000000, 'x')); });
  EXPECT_EQ(opener.open(post(server.url() + "/v1/product")).read().size(), 1000000u);
  server.set_handler([](auto&) { return ok(std::string(1000001, 'x')); });
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/product")); }),
            "Search response exceeds size limit");
  EXPECT_EQ(opener.idle_count(), 0u);
  // A huge announced length is refused before any room is made for it.
  server.set_handler([](auto&) {
    ServerReply r;
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nhello";
    return r;
  });
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/product")); }),
            "Search response exceeds size limit");

  server.set_handler([](auto&) {
    ServerReply r;
    // The length and the body agree here. The header line without a colon is enough to reject the
    // whole reply.
    r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nBad Header Line\r\n\r\nhello";
    return r;
  });
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/product")); }),
            "Incomplete search response");
}

// The replies cover the ways a body can end: by the last chunk, by a length in an HTTP/1.0 reply,
// by the server closing, and by a chunk that is cut off.
TEST(Transport, ChunkedAndOldReplies) {
  LoopbackServer server([](auto&) {
    ServerReply r;
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    return r;
  });
  KeepAliveOpener opener(server.url(), nullptr);
  EXPECT_EQ(opener.open(post(server.url() + "/v1/product")).read(), "hello");
  opener.close();  // raw replies end with the server closing
  server.set_handler([](auto&) {
    ServerReply r;
    r.raw = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi";
    return r;
  });
  EXPECT_EQ(opener.open(post(server.url() + "/v1/product")).read(), "hi");
  opener.close();  // raw replies end with the server closing
  server.set_handler([](auto&) {
    ServerReply r;
    r.raw = "HTTP/1.1 200 OK\r\n\r\nuntil the end";
    return r;
  });
  EXPECT_EQ(opener.open(post(server.url() + "/v1/product")).read(), "until the end");
  // When the close marks the end of the body, there is no connection left to keep.
  EXPECT_EQ(opener.idle_count(), 0u);
  opener.close();  // raw replies end with the server closing
  server.set_handler([](auto&) {
    ServerReply r;
    // The chunk promises five bytes and three arrive, which must not pass for a body that ended
    // with the close.
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel";
    return r;
  });
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/product")); }),
            "Incomplete search response");
}

// An error status is raised as an exception, but its reply was read to the end, so the connection
// is still good for another request.
TEST(Transport, ErrorStatusKeepsTheConnection) {
  LoopbackServer server([](auto&) {
    ServerReply r = ok(R"({"error":"NOT_FOUND"})");
    r.status = 404;
    r.reason = "Not Found";
    r.headers = {{"Retry-After", "5"}};
    return r;
  });
  KeepAliveOpener opener(server.url(), nullptr);
  try {
    opener.open(post(server.url() + "/v1/product"));
    FAIL();
  } catch (const HttpStatusError& e) {
    EXPECT_EQ(e.code(), 404);
    EXPECT_EQ(e.reason(), "Not Found");
    // The server sent Retry-After, so this also shows that header names are looked up without
    // regard to case.
    EXPECT_EQ(e.headers().get("retry-after"), "5");
    EXPECT_EQ(e.body(), R"({"error":"NOT_FOUND"})");
  }
  EXPECT_EQ(opener.idle_count(), 1u);
  server.set_handler([](auto&) {
    ServerReply r;
    r.status = 302;
    r.headers = {{"Location", "https://elsewhere.test/"}};
    return r;
  });
  try {
    opener.open(post(server.url() + "/v1/product"));
    FAIL();
  } catch (const HttpStatusError& e) {
    // The redirect is raised as an ordinary status error and its Location is not followed.
    EXPECT_EQ(e.code(), 302);
  }
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(Transport, OriginPinAndDeadline) {
  LoopbackServer server([](auto&) { return ok(); });
  // No port is given here, and the same address with :80 written out is still refused below. The
  // default port, another scheme and another name for the same machine each count as a change of
  // origin.
  KeepAliveOpener pinned("http://127.0.0.1", nullptr);
  for (std::string url :
       {"http://127.0.0.1:80/v1/terms", "https://127.0.0.1/v1/terms", "http://localhost/v1/terms"})
    EXPECT_EQ(failure([&] { pinned.open(post(url)); }), "Search transport cannot change origin");
  KeepAliveOpener opener(server.url(), nullptr);
  // A budget of zero or less fails before a connection is made, as the count of 0 below confirms.
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/terms"), 0); }),
            "Search deadline exceeded");
  EXPECT_EQ(failure([&] { opener.open(post(server.url() + "/v1/terms"), -1); }),
            "Search deadline exceeded");
  EXPECT_EQ(server.connections(), 0);
  server.set_handler([](auto&) {
    ServerReply r = ok();
    r.delay = 1.0;
    return r;
  });
  EXPECT_THROW(opener.open(post(server.url() + "/v1/terms"), 0.2), TimeoutError);
  // The late reply could still arrive on this connection and be taken for the answer to the next
  // request, so it must not be pooled.
  EXPECT_EQ(opener.idle_count(), 0u);
}

// With https_proxy set and the host not listed in no_proxy, the opener makes no connection of its
// own and passes the request to the fallback.
TEST(Transport, ProxyHandsOverWithTheFullBudget) {
  auto fallback = std::make_shared<testing::FakeOpener>(
      [](auto&) { return testing::FakeOpener::envelope("via proxy"); });
  KeepAliveOpener opener("https://knowledge.test", fallback);
  ::setenv("https_proxy", "http://127.0.0.1:9", 1);
  ::setenv("no_proxy", "other.test,.example", 1);
  Response r = opener.open(post("https://knowledge.test/v1/terms"), 3.0);
  EXPECT_EQ(r.read(), R"({"ok":true,"data":"via proxy"})");
  EXPECT_EQ(fallback->requests().size(), 1u);
  EXPECT_EQ(opener.idle_count(), 0u);
  // The entry .example covers names below it, and other.test matches itself.
  EXPECT_FALSE(net::proxy_applies("https", "sub.example"));
  EXPECT_FALSE(net::proxy_applies("https", "other.test"));
  // The proxy was set for https, so it has no bearing on a plain http request.
  EXPECT_FALSE(net::proxy_applies("http", "knowledge.test"));
  ::setenv("no_proxy", "*", 1);
  // A star in no_proxy exempts every host, although https_proxy is still set.
  EXPECT_FALSE(net::proxy_applies("https", "knowledge.test"));
  ::unsetenv("https_proxy");
  ::unsetenv("no_proxy");
}

TEST(TransportTls, VerifiesAgainstTheTrustStore) {
  testing::TestCa ca;
  LoopbackServer server([](auto&) { return ok(); },
                        LoopbackServer::Tls{ca.server_cert(), ca.server_key()});
  {
    testing::TrustOnly trust(ca.ca_file());
    KeepAliveOpener opener(server.url(), nullptr);
    EXPECT_EQ(opener.open(post(server.url() + "/v1/terms")).status(), 200);
    opener.open(post(server.url() + "/v1/terms"));
    // The second request went over the first one's TLS connection, without another handshake.
    EXPECT_EQ(server.connections(), 1);

    // The certificate names 127.0.0.1 only: another name fails the host check.
    ConnectSteps steps = system_connect_steps();
    auto resolve = steps.resolve;
    // Sends every name to the loopback address, so velmora.test reaches the test server without a
    // real lookup. The connection then succeeds and only the name in the certificate is wrong.
    steps.resolve = [resolve](const std::string&, int port) { return resolve("127.0.0.1", port); };
    std::string other = "https://velmora.test:" + std::to_string(server.port());
    KeepAliveOpener renamed(other, nullptr, steps);
    std::string error = failure([&] { renamed.open(post(other + "/v1/terms")); });
    EXPECT_NE(error.find("SSL"), std::string::npos) << error;
  }
  {
    // Partial chains: a trusted certificate below the root ends the chain.
    testing::TrustOnly trust(ca.server_cert());
    KeepAliveOpener opener(server.url(), nullptr);
    EXPECT_EQ(opener.open(post(server.url() + "/v1/terms")).status(), 200);
  }
  // This authority did not sign the server's certificate. With it alone in the trust store, the
  // same server that was accepted above must be refused.
  testing::TestCa stranger;
  testing::TrustOnly trust(stranger.ca_file());
  KeepAliveOpener untrusted(server.url(), nullptr);
  std::string error = failure([&] { untrusted.open(post(server.url() + "/v1/terms")); });
  EXPECT_NE(error.find("CERTIFICATE_VERIFY_FAILED"), std::string::npos) << error;
}

TEST(TransportTls, APooledConnectionThePeerResetIsRetriedWithoutASignal) {
  testing::TestCa ca;
  LoopbackServer server([](auto&) { return ok(); },
                        LoopbackServer::Tls{ca.server_cert(), ca.server_key()});
  testing::TrustOnly trust(ca.ca_file());
  KeepAliveOpener opener(server.url(), nullptr);
  // A body of many TLS records: writing goes on after the peer's reset came.
  const std::string body = R"({"page":0,"query":")" + std::string(200000, 'a') + R"("})";
  // This request fills the pool. The page 0 in its body is what makes the next one eligible for a
  // retry.
  EXPECT_EQ(opener.open(post(server.url() + "/v1/terms", body)).status(), 200);
  server.drop_connections();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // As in a program that changed nothing: SIGPIPE would end the process.
  struct DefaultAction {
    // The earlier action is saved as the object is built and put back by the destructor, so it is
    // restored even if the request below throws.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_DFL);
    ~DefaultAction() { std::signal(SIGPIPE, previous); }
  } default_action;
  EXPECT_EQ(opener.open(post(server.url() + "/v1/terms", body)).status(), 200);
  // The second connection is the retry's; the first was the pooled one that the server dropped.
  EXPECT_EQ(server.connections(), 2);
}

TEST(TransportTls, DigitsAndDotsThatAreNoAddressAreCheckedAsNames) {
  // "127.1" reaches 127.0.0.1, but it is no IP address: the certificate for
  // 127.0.0.1 does not name it, so the handshake must fail.
  testing::TestCa ca;
  LoopbackServer server([](auto&) { return ok(); },
                        LoopbackServer::Tls{ca.server_cert(), ca.server_key()});
  testing::TrustOnly trust(ca.ca_file());
  // Three other spellings of 127.0.0.1. In the short forms the last number fills the missing
  // bytes, and 2130706433 is 127 * 16777216 + 1, the whole address as one number.
  for (std::string host : {"127.1", "2130706433", "127.0.1"}) {
    std::string url = "https://" + host + ":" + std::to_string(server.port());
    KeepAliveOpener opener(url, nullptr);
    std::string error = failure([&] { opener.open(post(url + "/v1/terms")); });
    EXPECT_NE(error.find("CERTIFICATE_VERIFY_FAILED"), std::string::npos) << host << ": " << error;
  }
  // The address itself, written out, is still checked as an address.
  KeepAliveOpener opener(server.url(), nullptr);
  EXPECT_EQ(opener.open(post(server.url() + "/v1/terms")).status(), 200);
}

// The libcurl opener must keep the same rules as the keep-alive one: the same limit of 1,000,000
// bytes, status errors with headers and body, and a timeout at the budget.
TEST(FallbackOpener, CapsRefusesRedirectsAndReportsStatuses) {
  ::setenv("no_proxy", "*", 1);  // the test talks to its own loopback server only
  LoopbackServer server([](auto&) { return ok(std::string(1000000, 'x')); });
  CurlOpener curl;
  EXPECT_EQ(curl.open(post(server.url() + "/v1/terms"), 3.0).read().size(), 1000000u);
  server.set_handler([](auto&) { return ok(std::string(1000001, 'x')); });
  EXPECT_EQ(failure([&] { curl.open(post(server.url() + "/v1/terms"), 3.0); }),
            "Search response exceeds size limit");
  server.set_handler([](auto&) {
    ServerReply r;
    r.status = 302;
    r.headers = {{"Location", "http://127.0.0.1:9/"}};
    return r;
  });
  // Here a redirect gives a message of its own, while KeepAliveOpener reports the 302 as a plain
  // status error.
  EXPECT_EQ(failure([&] { curl.open(post(server.url() + "/v1/terms"), 3.0); }),
            "검색 서버 주소가 변경되었습니다. 운영자에게 알려 주세요.");
  server.set_handler([](auto&) {
    ServerReply r = ok("{}");
    r.status = 429;
    r.headers = {{"Retry-After", "7"}};
    return r;
  });
  try {
    curl.open(post(server.url() + "/v1/terms"), 3.0);
    FAIL();
  } catch (const HttpStatusError& e) {
    EXPECT_EQ(e.code(), 429);
    EXPECT_EQ(e.headers().get("retry-after"), "7");
    EXPECT_EQ(e.body(), "{}");
  }
  server.set_handler([](auto&) {
    ServerReply r = ok();
    r.delay = 2.0;
    return r;
  });
  // The server holds its reply for 2 seconds, far beyond the budget of 0.3.
  EXPECT_THROW(curl.open(post(server.url() + "/v1/terms"), 0.3), TimeoutError);
  ::unsetenv("no_proxy");
}

// Runs the client over the real transport: with no opener passed in, its requests still reach the
// loopback server.
TEST(TransportClient, ClientOverLoopbackHttp) {
  LoopbackServer server([](const ServerRequest& r) {
    if (r.target == "/v1/register") return ok(R"({"ok":true,"data":{"registered":true}})");
    return ok(R"({"ok":true,"data":{"rows":[]},"version":"v1"})");
  });
  knowledge_client::Client client(server.url(), std::string(43, 'A'),
                                  {.opener = nullptr, .allow_loopback = true, .automatic = true});
  // The caller gets just the data part of the reply; the version beside it is kept by the client
  // and read separately.
  EXPECT_EQ(client.call("terms", Json{{"query", "a"}}), (Json{{"rows", Json::array()}}));
  EXPECT_EQ(client.version(), "v1");
  // One call makes two requests, the registration and then the lookup itself, and both share a
  // single connection.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace velmora
