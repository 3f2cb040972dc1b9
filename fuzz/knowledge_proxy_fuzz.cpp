// The Windows proxy settings as every HTTPS call reads them: any
// ProxyServer and ProxyOverride text parses without fault, read through the
// simulated registry or directly, and the override text read as the
// environment's no_proxy as well. Input lines: ProxyServer, ProxyOverride,
// then the host name (cut to a DNS name's length, as the pinned origin is).
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/system_proxy.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

using namespace velmora::net;

namespace {

std::string_view line(std::string_view& text) {
  std::size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view server = line(text);
  const std::string_view bypass = line(text);
  const std::string host(text.substr(0, 255));

  for (const auto& [scheme, address] : parse_proxy_server(server))
    if (scheme.empty() || address.find("://") == std::string::npos) __builtin_trap();
  const auto patterns = parse_proxy_override(bypass);
  bypassed_by(patterns, host);

  static const std::u16string key =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  static const auto desk = std::make_shared<win32::SimDesktop>();
  desk->set_registry_dword(win32::HKEY_CURRENT_USER, key, u"ProxyEnable", 1);
  desk->set_registry_value(win32::HKEY_CURRENT_USER, key, u"ProxyServer", win32::widen(server));
  desk->set_registry_value(win32::HKEY_CURRENT_USER, key, u"ProxyOverride", win32::widen(bypass));
  // The registry hands out the text up to its first NUL.
  std::string stored = win32::narrow(win32::widen(server));
  stored.resize(std::min(stored.size(), stored.find('\0')));
  auto read = read_internet_proxy(*desk);
  if (read && (read->servers != parse_proxy_server(stored) || read->servers.empty()))
    __builtin_trap();

  // The bypass text as the environment's no_proxy too: names, addresses and
  // ranges. The answer is the environment's proxy or direct, nothing else.
  const std::string no_proxy(bypass.substr(0, bypass.find('\0')));
  ::setenv("https_proxy", "http://proxy:3128", 1);
  ::setenv("no_proxy", no_proxy.c_str(), 1);
  const std::string chosen = system_proxy("https", host.substr(0, host.find('\0')));
  ::unsetenv("https_proxy");
  ::unsetenv("no_proxy");
  if (!chosen.empty() && chosen != "http://proxy:3128") __builtin_trap();
  return 0;
}
