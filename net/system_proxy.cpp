#include "net/system_proxy.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/platform/socket.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::net {
namespace {

const char16_t* const kInternetSettings =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Far above any real proxy list; a larger value is not read.
constexpr win32::DWORD kMaxValueBytes = 65536;

std::atomic<bool> testing_settings{false};

std::string env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = s.find(separator);
    parts.push_back(trim(s.substr(0, at)));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// Any proxy variable makes the environment the whole configuration.
bool environment_set() {
  for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy"})
    if (!env(name).empty() || !env(upper(name)).empty()) return true;
  return false;
}

// An address entry ("10.1.2.3", "::1", "10.0.0.0/8", "fd00::/8") against a
// literal address of the same family, given as its bytes.
bool in_range(const std::string& address, std::string_view entry) {
  std::string_view network = entry;
  std::size_t bits = address.size() * 8;
  if (auto slash = entry.find('/'); slash != std::string_view::npos) {
    network = entry.substr(0, slash);
    const std::string_view digits = entry.substr(slash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        bits > address.size() * 8)
      return false;
  }
  const std::string range = platform::ip_address_bytes(std::string(network));
  if (range.size() != address.size()) return false;
  for (std::size_t byte = 0; byte < address.size() && bits > 0; ++byte) {
    const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
    if ((static_cast<unsigned char>(address[byte]) ^ static_cast<unsigned char>(range[byte])) &
        mask)
      return false;
    bits -= std::min<std::size_t>(bits, 8);
  }
  return true;
}

// A name as no_proxy compares it: case aside, and one trailing dot, since
// "example.com." is the same host.
std::string plain_name(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  return lower(std::move(name));
}

// no_proxy as libcurl reads it: entries apart by commas or blanks, "*" for
// every host. A name covers itself and the names under it (a leading dot
// aside); a literal address is matched by address, a CIDR range included, so
// "[::1]" and "::1" are one entry, and "[fd00::]/8" a range. A port after an
// entry is not compared.
bool bypassed_by_environment(const std::string& host) {
  std::string list = env("no_proxy");
  if (list.empty()) list = env("NO_PROXY");
  const std::string address = platform::ip_address_bytes(host);
  const std::string name = plain_name(host);
  for (char& c : list)
    if (c == ' ' || c == '\t') c = ',';
  for (std::string_view part : split(list, ',')) {
    std::string entry(part);
    if (entry == "*") return true;
    if (entry.starts_with('[')) {
      const std::size_t close = entry.find(']');
      if (close == std::string::npos) continue;
      const std::string after = entry.substr(close + 1);
      entry = entry.substr(1, close - 1);
      if (after.starts_with('/')) entry += after;
    } else if (auto colon = entry.rfind(':');
               colon != std::string::npos && entry.find(':') == colon) {
      entry.erase(colon);
    }
    if (!address.empty()) {
      if (in_range(address, entry)) return true;
      continue;
    }
    while (!entry.empty() && entry.front() == '.')
      entry.erase(0, 1);
    entry = plain_name(std::move(entry));
    if (entry.empty()) continue;
    if (name == entry || (name.size() > entry.size() && name.ends_with("." + entry))) return true;
  }
  return false;
}

std::string environment_proxy(const std::string& scheme, const std::string& host) {
  std::string proxy = env(scheme + "_proxy");
  // Under CGI the request's own "Proxy:" header arrives as HTTP_PROXY.
  if (proxy.empty() && !(scheme == "http" && !env("REQUEST_METHOD").empty()))
    proxy = env(upper(scheme) + "_PROXY");
  // A scheme without a proxy of its own takes the one for every scheme.
  if (proxy.empty()) proxy = env("all_proxy");
  if (proxy.empty()) proxy = env("ALL_PROXY");
  if (proxy.empty() || bypassed_by_environment(host)) return "";
  return proxy;
}

// "*" stands for any run of characters, "?" for one; case is ignored.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

std::optional<std::string> read_string(win32::Api& api, win32::HKEY key, const char16_t* name) {
  win32::DWORD type = 0, size = 0;
  if (api.RegQueryValueExW(key, name, &type, nullptr, &size) != 0) return std::nullopt;
  if ((type != win32::REG_SZ && type != win32::REG_EXPAND_SZ) || size > kMaxValueBytes)
    return std::nullopt;
  std::u16string data(size / 2 + 1, u'\0');
  if (api.RegQueryValueExW(key, name, &type, reinterpret_cast<win32::BYTE*>(data.data()), &size) !=
      0)
    return std::nullopt;
  std::u16string_view text(data.data(), std::min<std::size_t>(data.size(), size / 2));
  // A stored string need not end with its zero, and may hold more than one.
  try {
    return win32::narrow(text.substr(0, text.find(u'\0')));
  } catch (const velmora::ValueError&) {
    return std::nullopt;  // an unpaired surrogate: no text a proxy list can hold
  }
}

}  // namespace

std::map<std::string, std::string> parse_proxy_server(std::string_view value) {
  std::map<std::string, std::string> named;
  std::string every;
  for (std::string_view entry : split(value, ';')) {
    std::string scheme, address;
    if (auto equals = entry.find('='); equals != std::string_view::npos) {
      scheme = lower(std::string(trim(entry.substr(0, equals))));
      address = trim(entry.substr(equals + 1));
    } else {
      address = entry;
    }
    if (address.empty()) continue;
    if (address.find("://") == std::string::npos)
      address = (scheme == "socks" ? "socks4://" : "http://") + address;
    if (scheme.empty()) {
      if (every.empty()) every = address;
    } else {
      named.emplace(scheme, address);
    }
  }
  std::map<std::string, std::string> servers;
  if (!every.empty())
    for (const char* scheme : {"http", "https", "ftp"})
      servers[scheme] = every;
  for (const auto& [scheme, address] : named)
    if (scheme != "socks") servers[scheme] = address;
  // Windows sends the web schemes through the SOCKS proxy when they have none.
  if (auto socks = named.find("socks"); socks != named.end())
    for (const char* scheme : {"http", "https"})
      servers.emplace(scheme, socks->second);
  return servers;
}

std::vector<std::string> parse_proxy_override(std::string_view value) {
  std::vector<std::string> patterns;
  for (std::string_view entry : split(value, ';'))
    if (!entry.empty()) patterns.push_back(lower(std::string(entry)));
  return patterns;
}

bool bypassed_by(const std::vector<std::string>& patterns, const std::string& host) {
  const std::string name = lower(host);
  for (const std::string& pattern : patterns) {
    if (pattern == "<local>") {
      if (name.find('.') == std::string::npos && name.find(':') == std::string::npos) return true;
    } else if (glob_match(pattern, name)) {
      return true;
    }
  }
  return false;
}

std::optional<InternetProxy> read_internet_proxy(win32::Api& api) {
  win32::HKEY key = nullptr;
  if (api.RegOpenKeyExW(win32::HKEY_CURRENT_USER, kInternetSettings, 0, win32::KEY_READ, &key) != 0)
    return std::nullopt;
  struct Close {
    win32::Api& api;
    win32::HKEY key;
    ~Close() { api.RegCloseKey(key); }
  } close{api, key};
  win32::DWORD type = 0, enabled = 0, size = sizeof enabled;
  if (api.RegQueryValueExW(key, u"ProxyEnable", &type, reinterpret_cast<win32::BYTE*>(&enabled),
                           &size) != 0 ||
      type != win32::REG_DWORD || size != sizeof enabled || enabled == 0)
    return std::nullopt;
  InternetProxy proxy;
  proxy.servers = parse_proxy_server(read_string(api, key, u"ProxyServer").value_or(""));
  if (proxy.servers.empty()) return std::nullopt;
  proxy.bypass = parse_proxy_override(read_string(api, key, u"ProxyOverride").value_or(""));
  return proxy;
}

std::string system_proxy(const std::string& scheme, const std::string& host) {
  if (environment_set()) return environment_proxy(scheme, host);
  if (!has_internet_settings() && !testing_settings) return "";
  std::optional<InternetProxy> settings = read_internet_proxy(win32::api());
  if (!settings) return "";
  auto server = settings->servers.find(lower(scheme));
  if (server == settings->servers.end() || bypassed_by(settings->bypass, host)) return "";
  return server->second;
}

bool proxy_applies(const std::string& scheme, const std::string& host) {
  return !system_proxy(scheme, host).empty();
}

void use_internet_settings_for_testing(bool on) {
  testing_settings = on;
}

}  // namespace velmora::net
