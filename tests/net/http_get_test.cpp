// The shared HTTPS GET against loopback TLS servers: the system proxy as the
// registry and the environment name it, the overall deadline, reads larger
// than the pause threshold, and a stop request from the thread's group.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "foundation/workers.h"
#include "net/http_get.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/internet_settings.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace velmora {
namespace {

using testing::LoopbackServer;
using testing::ServerReply;

constexpr const char* kHost = "content.velmora.co.kr";

ServerReply text(std::string body) {
  ServerReply reply;
  reply.body = std::move(body);
  return reply;
}

class HttpGetTest : public ::testing::Test {
 protected:
  HttpGetTest()
      : ca({kHost}),
        server([this](const testing::ServerRequest&) { return reply; },
               LoopbackServer::Tls{ca.server_cert(), ca.server_key()}) {}

  // A GET of the test host, reached directly (connect-to) or through a proxy.
  http_get::Request request(bool direct) const {
    http_get::Request get;
    get.url = std::string("https://") + kHost + "/showcase/v1/current.json";
    get.ca_file = ca.ca_file().string();
    if (direct)
      get.connect_to = {std::string(kHost) + ":443:127.0.0.1:" + std::to_string(server.port())};
    return get;
  }

  testing::TestCa ca;
  ServerReply reply = text("ok");
  LoopbackServer server;
};

TEST_F(HttpGetTest, TheSystemProxyDecidesAsForTheKnowledgeService) {
  testing::InternetSettings settings;
  testing::ConnectProxy proxy(server.port());
  const std::vector<std::string> tunnel = {std::string(kHost) + ":443"};

  // Internet Settings name an https proxy: the GET tunnels through it.
  settings.plant(1, "https=" + proxy.address(), "<local>");
  http_get::Whole whole = http_get::get(request(false), 100);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, "ok");
  EXPECT_EQ(proxy.targets(), tunnel);

  // A host the bypass list names goes direct.
  settings.plant(1, "https=" + proxy.address(), "*.velmora.co.kr");
  EXPECT_EQ(http_get::get(request(true), 100).body, "ok");
  EXPECT_EQ(proxy.targets().size(), 1u);

  // The environment comes first: its proxy serves while the registry is off,
  // and once it is set the registry's proxy is not used at all.
  settings.plant(0, "");
  ::setenv("https_proxy", ("http://" + proxy.address()).c_str(), 1);
  EXPECT_EQ(http_get::get(request(false), 100).body, "ok");
  EXPECT_EQ(proxy.targets().size(), 2u);
  ::unsetenv("https_proxy");
  settings.plant(1, "https=" + proxy.address());
  ::setenv("no_proxy", "other.example", 1);
  EXPECT_EQ(http_get::get(request(true), 100).body, "ok");
  EXPECT_EQ(proxy.targets().size(), 2u);
  ::unsetenv("no_proxy");
}

TEST_F(HttpGetTest, ABodyThatTricklesFailsAtTheDeadline) {
  // Two bytes a second passes the stall test but never ends in time.
  reply = text(std::string(200, 'x'));
  reply.trickle = 0.5;
  http_get::Request get = request(true);
  get.timeout_seconds = 5;
  get.deadline = std::chrono::seconds(1);
  EXPECT_THROW(http_get::get(get, 1000), TimeoutError);
}

TEST_F(HttpGetTest, AReadLargerThanThePauseWaitsForDataInsteadOfSpinning) {
  // Three megabytes in two halves, half a second apart; the reader asks for
  // all of it at once, more than the transfer buffers before it pauses.
  const std::size_t size = 3 * 1048576;
  reply = text(std::string(size, 'y'));
  reply.trickle = 0.5;
  reply.piece = size / 2;
  http_get::Reply answer = http_get::open(request(true));
  ASSERT_EQ(answer.status, 200);
  const std::uint64_t before = http_get::turns_for_testing();
  std::string body;
  while (body.size() < size) {
    std::string piece = answer.body->read(size - body.size());
    if (piece.empty()) break;
    body += piece;
  }
  EXPECT_EQ(body.size(), size);
  // Each turn waits for data: a handful of wake-ups, where a spinning loop
  // turns millions of times in the half second.
  EXPECT_LT(http_get::turns_for_testing() - before, 1000u);
}

TEST_F(HttpGetTest, AStopRequestEndsTheTransferAtOnce) {
  reply = text("late");
  reply.delay = 60;
  workers::Group group("test-get");
  std::string failure;
  group.start([&] {
    try {
      http_get::get(request(true), 100);
    } catch (const OsError& error) {
      failure = error.what();
    }
  });
  while (server.requests().empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  group.stop();
  EXPECT_TRUE(group.join());
  EXPECT_NE(failure, "");
}

}  // namespace
}  // namespace velmora
