#pragma once
// The system proxy configuration, one decision for every HTTPS call (the
// knowledge transport and its fallback opener, and the shared GET of the
// downloaders): the proxy environment variables when any is set; otherwise,
// on Windows, the current user's Internet Settings.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {
class Api;
}

namespace velmora::net {

// The proxy part of the Internet Settings: a proxy URL per scheme and the
// bypass patterns ("*" wildcards, "<local>" for names without a dot).
struct InternetProxy {
  std::map<std::string, std::string> servers;
  std::vector<std::string> bypass;
};

// ProxyServer: "host:port" for every scheme, or "http=host:port;https=...".
// A "socks=" entry serves the schemes that name no proxy of their own.
std::map<std::string, std::string> parse_proxy_server(std::string_view value);
// ProxyOverride: patterns separated by ";".
std::vector<std::string> parse_proxy_override(std::string_view value);
bool bypassed_by(const std::vector<std::string>& patterns, const std::string& host);

// HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings through
// the facade; none while ProxyEnable is off or the key cannot be read.
std::optional<InternetProxy> read_internet_proxy(win32::Api& api);

// The proxy URL that scheme://host goes through; empty when it goes direct.
std::string system_proxy(const std::string& scheme, const std::string& host);
// True when the system proxy configuration sends scheme://host through a proxy.
bool proxy_applies(const std::string& scheme, const std::string& host);

// Whether the system keeps proxy settings beyond the environment (Windows).
bool has_internet_settings();
// Lets tests elsewhere read the simulated desktop's Internet Settings as
// Windows would.
void use_internet_settings_for_testing(bool on);

}  // namespace velmora::net
