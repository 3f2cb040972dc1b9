// The system proxy configuration: the environment, and the Windows Internet
// Settings read from the simulated desktop's registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_fallback.h"
#include "knowledge/knowledge_proxy.h"
#include "knowledge/knowledge_transport.h"
#include "tests/support/loopback_server.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora {
namespace {

using namespace knowledge_transport;
using testing::LoopbackServer;
using testing::ServerReply;

const std::u16string kSettings = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "ftp_proxy",   "all_proxy",
                                       "no_proxy",   "HTTP_PROXY",  "HTTPS_PROXY", "FTP_PROXY",
                                       "ALL_PROXY",  "NO_PROXY"};

Request post(const std::string& url) {
  Request r;
  r.url = url;
  r.body = "{}";
  r.headers = {{"Content-Type", "application/json"}};
  return r;
}

// A fresh simulated desktop read as Windows reads its Internet Settings, with
// the process's proxy variables cleared (and put back afterwards).
class InternetSettingsTest : public ::testing::Test {
 protected:
  InternetSettingsTest() : desk(std::make_shared<win32::SimDesktop>()) {
    for (const char* name : kProxyVariables) {
      if (const char* value = std::getenv(name)) saved[name] = value;
      ::unsetenv(name);
    }
    win32::set_api(desk);
    use_internet_settings_for_testing(true);
  }
  ~InternetSettingsTest() override {
    use_internet_settings_for_testing(false);
    for (const char* name : kProxyVariables)
      ::unsetenv(name);
    for (const auto& [name, value] : saved)
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  void plant(std::optional<win32::DWORD> enable, const std::string& server,
             const std::string& bypass = "") {
    if (enable)
      desk->set_registry_dword(win32::HKEY_CURRENT_USER, kSettings, u"ProxyEnable", *enable);
    if (!server.empty())
      desk->set_registry_value(win32::HKEY_CURRENT_USER, kSettings, u"ProxyServer",
                               win32::widen(server));
    if (!bypass.empty())
      desk->set_registry_value(win32::HKEY_CURRENT_USER, kSettings, u"ProxyOverride",
                               win32::widen(bypass));
  }

  std::shared_ptr<win32::SimDesktop> desk;
  std::map<std::string, std::string> saved;
};

TEST(ProxyServerList, OneServerForEverySchemeOrOnePerScheme) {
  using Servers = std::map<std::string, std::string>;
  const std::string p = "http://proxy:8080";
  struct Case {
    const char* value;
    Servers servers;
  } cases[] = {
      {"proxy:8080", {{"ftp", p}, {"http", p}, {"https", p}}},
      {"http=a:1;https=b:2", {{"http", "http://a:1"}, {"https", "http://b:2"}}},
      {" HTTP = a:1 ; ", {{"http", "http://a:1"}}},
      {"https=https://secure:443;ftp=", {{"https", "https://secure:443"}}},
      {"socks=s:1080", {{"http", "socks4://s:1080"}, {"https", "socks4://s:1080"}}},
      {"https=b:2;socks=s:1080", {{"http", "socks4://s:1080"}, {"https", "http://b:2"}}},
      {"", {}},
      {";;", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_proxy_server(c.value), c.servers) << c.value;
}

TEST(ProxyBypassList, WildcardsLocalNamesAndWholeNamesOnly) {
  auto patterns = parse_proxy_override("*.Example.com; intranet;<local>;10.*;;");
  EXPECT_EQ(patterns, (std::vector<std::string>{"*.example.com", "intranet", "<local>", "10.*"}));
  for (const char* host : {"a.example.com", "A.B.EXAMPLE.COM", "INTRANET", "server", "10.1.2.3"})
    EXPECT_TRUE(bypassed_by(patterns, host)) << host;
  // A pattern covers the whole name, never just its beginning.
  for (const char* host : {"example.com", "intranet.other.org", "knowledge.test", "110.1.2.3",
                           "a.example.com.evil.net", "::1"})
    EXPECT_FALSE(bypassed_by(patterns, host)) << host;
  EXPECT_TRUE(bypassed_by({"*"}, "knowledge.test"));
  EXPECT_TRUE(bypassed_by({"know?edge.*"}, "knowledge.test"));
  EXPECT_FALSE(bypassed_by({}, "server"));
}

TEST_F(InternetSettingsTest, EnabledServerAppliesAndSwitchedOffDoesNot) {
  EXPECT_EQ(system_proxy("https", "knowledge.test"), "");  // no key at all
  plant(0, "proxy:8080");
  EXPECT_EQ(system_proxy("https", "knowledge.test"), "");
  plant(1, "proxy:8080");
  EXPECT_EQ(system_proxy("https", "knowledge.test"), "http://proxy:8080");
  EXPECT_TRUE(proxy_applies("http", "knowledge.test"));
  // A list that is no text (an unpaired surrogate) names no proxy.
  desk->set_registry_value(win32::HKEY_CURRENT_USER, kSettings, u"ProxyServer",
                           std::u16string(u"proxy:8080") + char16_t(0xD800));
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
  plant(1, "proxy:8080");
  // A ProxyEnable that is no DWORD does not switch the proxy on.
  desk->set_registry_value(win32::HKEY_CURRENT_USER, kSettings, u"ProxyEnable", u"1");
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
  EXPECT_EQ(desk->open_kernel_handles(), 0u);
}

TEST_F(InternetSettingsTest, PerSchemeListsAndBypass) {
  plant(1, "http=plain:3128", "");
  EXPECT_TRUE(proxy_applies("http", "knowledge.test"));
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
  plant(1, "http=plain:3128;https=secure:3129", "*.velmora.test;<local>");
  EXPECT_EQ(system_proxy("https", "knowledge.test"), "http://secure:3129");
  EXPECT_EQ(system_proxy("https", "api.velmora.test"), "");
  EXPECT_EQ(system_proxy("https", "intranet"), "");
  EXPECT_EQ(system_proxy("http", "velmora.test"), "http://plain:3128");
}

TEST_F(InternetSettingsTest, AnyProxyVariableWins) {
  plant(1, "proxy:8080");
  ::setenv("https_proxy", "http://env-proxy:1", 1);
  EXPECT_EQ(system_proxy("https", "knowledge.test"), "http://env-proxy:1");
  // The environment is the whole configuration once any variable is set: the
  // scheme it names no proxy for goes direct, whatever the registry says.
  EXPECT_EQ(system_proxy("http", "knowledge.test"), "");
  ::unsetenv("https_proxy");
  ::setenv("NO_PROXY", "other.test", 1);
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
  ::unsetenv("NO_PROXY");
  EXPECT_TRUE(proxy_applies("https", "knowledge.test"));
  // Elsewhere than Windows the registry is never read.
  use_internet_settings_for_testing(false);
  EXPECT_EQ(has_internet_settings(), false);
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
}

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
