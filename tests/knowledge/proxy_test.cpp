// The knowledge transport under the system proxy that the registry names:
// the keep-alive transport hands over and its fallback takes the same proxy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_fallback.h"
#include "knowledge/knowledge_transport.h"
#include "tests/support/internet_settings.h"
#include "tests/support/loopback_server.h"

namespace velmora {
namespace {

using namespace knowledge_transport;
using testing::LoopbackServer;
using testing::ServerReply;

Request post(const std::string& url) {
  Request r;
  r.url = url;
  r.body = "{}";
  r.headers = {{"Content-Type", "application/json"}};
  return r;
}

class InternetSettingsTest : public ::testing::Test {
 protected:
  void plant(std::optional<win32::DWORD> enable, const std::string& server,
             const std::string& bypass = "") {
    settings.plant(enable, server, bypass);
  }

  testing::InternetSettings settings;
};

TEST_F(InternetSettingsTest, TransportHandsOverAndFallbackUsesTheSameProxy) {
  // The program's own opener: the keep-alive transport with the libcurl
  // fallback. The loopback server plays the proxy named in the registry.
  LoopbackServer proxy([](auto&) {
    ServerReply r;
    r.body = R"({"ok":true,"data":"via proxy"})";
    return r;
  });
  plant(1, "http=127.0.0.1:" + std::to_string(proxy.port()), "<local>");
  auto opener = knowledge_client::default_opener("http://knowledge.test");
  Response reply = opener->open(post("http://knowledge.test/v1/terms"), 3.0);
  EXPECT_EQ(reply.read(), R"({"ok":true,"data":"via proxy"})");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://knowledge.test/v1/terms");

  // A host the bypass list exempts goes direct from the fallback as well.
  plant(1, "http=127.0.0.1:9", "127.0.0.*");
  CurlOpener curl;
  EXPECT_EQ(curl.open(post(proxy.url() + "/v1/terms"), 3.0).status(), 200);
  ASSERT_EQ(proxy.requests().size(), 2u);
  EXPECT_EQ(proxy.requests()[1].target, "/v1/terms");

  // The environment wins on the fallback side too.
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  EXPECT_EQ(curl.open(post("http://knowledge.test/v1/terms"), 3.0).status(), 200);
  ASSERT_EQ(proxy.requests().size(), 3u);
  EXPECT_EQ(proxy.requests()[2].target, "http://knowledge.test/v1/terms");
}

}  // namespace
}  // namespace velmora
