// The system proxy configuration: the environment, and the Windows Internet
// Settings read from the simulated desktop's registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/system_proxy.h"
#include "tests/support/internet_settings.h"
#include "windows/win32/sim/sim_desktop.h"

namespace velmora {
namespace {

using namespace net;

class InternetSettingsTest : public ::testing::Test {
 protected:
  void plant(std::optional<win32::DWORD> enable, const std::string& server,
             const std::string& bypass = "") {
    settings.plant(enable, server, bypass);
  }

  testing::InternetSettings settings;
  win32::SimDesktop* desk = &settings.desk();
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
  desk->set_registry_value(win32::HKEY_CURRENT_USER, testing::INTERNET_SETTINGS, u"ProxyServer",
                           std::u16string(u"proxy:8080") + char16_t(0xD800));
  EXPECT_FALSE(proxy_applies("https", "knowledge.test"));
  plant(1, "proxy:8080");
  // A ProxyEnable that is no DWORD does not switch the proxy on.
  desk->set_registry_value(win32::HKEY_CURRENT_USER, testing::INTERNET_SETTINGS, u"ProxyEnable",
                           u"1");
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

// The environment as libcurl reads it, while the registry names a proxy
// that must never be used once any variable is set.
TEST_F(InternetSettingsTest, TheEnvironmentAsLibcurlReadsIt) {
  plant(1, "registry:8080");
  const char* const all = "http://all:3128";
  const char* const own = "http://own:3129";
  struct Case {
    std::vector<std::pair<const char*, const char*>> variables;
    const char* scheme;
    const char* host;
    const char* proxy;  // "" goes direct
  } cases[] = {
      // all_proxy serves a scheme that names no proxy of its own.
      {{{"ALL_PROXY", "socks5://all:1080"}}, "https", "knowledge.test", "socks5://all:1080"},
      {{{"all_proxy", all}}, "http", "knowledge.test", all},
      {{{"all_proxy", all}, {"https_proxy", "http://own:1"}},
       "https",
       "knowledge.test",
       "http://own:1"},
      {{{"all_proxy", all}, {"HTTPS_PROXY", "http://own:1"}},
       "https",
       "knowledge.test",
       "http://own:1"},
      {{{"all_proxy", all}, {"ALL_PROXY", "http://upper:1"}}, "https", "knowledge.test", all},
      {{{"all_proxy", all}, {"no_proxy", "knowledge.test"}}, "https", "knowledge.test", ""},
      // no_proxy names: the name and the names under it, apart by commas or blanks.
      {{{"https_proxy", own}, {"no_proxy", ".velmora.test"}}, "https", "api.velmora.test", ""},
      {{{"https_proxy", own}, {"no_proxy", "velmora.test"}}, "https", "velmora.test", ""},
      {{{"https_proxy", own}, {"no_proxy", "velmora.test"}}, "https", "notvelmora.test", own},
      {{{"https_proxy", own}, {"NO_PROXY", "other.test knowledge.test:443"}},
       "https",
       "knowledge.test",
       ""},
      {{{"https_proxy", own}, {"no_proxy", "*"}}, "https", "knowledge.test", ""},
      // Names as the host: case and a trailing dot aside.
      {{{"https_proxy", own}, {"no_proxy", "example.test"}}, "https", "WWW.Example.TEST.", ""},
      {{{"https_proxy", own}, {"no_proxy", "Example.Test."}}, "https", "example.test", ""},
      // Literal addresses: brackets and ports aside, by address.
      {{{"https_proxy", own}, {"no_proxy", "[::1]"}}, "https", "::1", ""},
      {{{"https_proxy", own}, {"no_proxy", "other.test,[::1]:443"}}, "https", "::1", ""},
      {{{"https_proxy", own}, {"no_proxy", "0:0::1"}}, "https", "::1", ""},
      {{{"https_proxy", own}, {"no_proxy", "[::1]"}}, "https", "::2", own},
      {{{"https_proxy", own}, {"no_proxy", "127.0.0.1:8080"}}, "https", "127.0.0.1", ""},
      // CIDR ranges, for addresses of their own family only.
      {{{"https_proxy", own}, {"no_proxy", "10.0.0.0/8"}}, "https", "10.20.30.40", ""},
      {{{"https_proxy", own}, {"no_proxy", "10.0.0.0/8"}}, "https", "11.0.0.1", own},
      {{{"https_proxy", own}, {"no_proxy", "192.168.1.0/24"}}, "https", "192.168.1.77", ""},
      {{{"https_proxy", own}, {"no_proxy", "192.168.1.0/24"}}, "https", "192.168.2.1", own},
      {{{"https_proxy", own}, {"no_proxy", "172.16.0.0/12"}}, "https", "172.31.255.255", ""},
      {{{"https_proxy", own}, {"no_proxy", "172.16.0.0/12"}}, "https", "172.32.0.0", own},
      {{{"https_proxy", own}, {"no_proxy", "fd00::/8"}}, "https", "fd12:3456::1", ""},
      {{{"https_proxy", own}, {"no_proxy", "fd00::/8"}}, "https", "fe80::1", own},
      {{{"https_proxy", own}, {"no_proxy", "[2001:db8::]/32"}}, "https", "2001:db8::5", ""},
      {{{"https_proxy", own}, {"no_proxy", "[2001:db8::]/32"}}, "https", "2001:db9::5", own},
      {{{"https_proxy", own}, {"no_proxy", "[::1"}}, "https", "::1", own},
      {{{"https_proxy", own}, {"no_proxy", "0.0.0.0/0"}}, "https", "203.0.113.9", ""},
      {{{"https_proxy", own}, {"no_proxy", "0.0.0.0/0"}}, "https", "::1", own},
      {{{"https_proxy", own}, {"no_proxy", "10.0.0.0/33,10.0.0.0/x,10.0.0.0/"}},
       "https",
       "10.0.0.1",
       own},
      // An address is never matched as a name, nor a name as an address.
      {{{"https_proxy", own}, {"no_proxy", "2.3"}}, "https", "10.1.2.3", own},
      {{{"https_proxy", own}, {"no_proxy", "10.0.0.0/8"}}, "https", "10.example.test", own},
  };
  const char* const names[] = {"http_proxy",  "https_proxy", "all_proxy", "no_proxy",
                               "HTTPS_PROXY", "ALL_PROXY",   "NO_PROXY"};
  for (const Case& c : cases) {
    for (const char* name : names)
      ::unsetenv(name);
    std::string described;
    for (const auto& [name, value] : c.variables) {
      ::setenv(name, value, 1);
      described += std::string(name) + "=" + value + " ";
    }
    EXPECT_EQ(system_proxy(c.scheme, c.host), c.proxy) << described << c.scheme << "://" << c.host;
  }
}

}  // namespace
}  // namespace velmora
