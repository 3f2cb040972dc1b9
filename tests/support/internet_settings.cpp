/*
 * Swaps the process's proxy environment and desktop API for test-controlled ones during an
 * object's lifetime. The environment belongs to the whole process and changing it is not
 * thread-safe, so no other thread should be reading it during construction or destruction.
 */
#include "tests/support/internet_settings.h"

#include <cstdlib>

#include "net/system_proxy.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "ftp_proxy",   "all_proxy",
                                       "no_proxy",   "HTTP_PROXY",  "HTTPS_PROXY", "FTP_PROXY",
                                       "ALL_PROXY",  "NO_PROXY"};

}  // namespace

const std::u16string INTERNET_SETTINGS =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

InternetSettings::InternetSettings() : desk_(std::make_shared<win32::SimDesktop>()) {
  for (const char* name : kProxyVariables) {
    // A variable set to an empty string is saved too and comes back empty, while one that was
    // unset stays unset.
    if (const char* value = std::getenv(name)) saved_[name] = value;
    ::unsetenv(name);
  }
  win32::set_api(desk_);
  net::use_internet_settings_for_testing(true);
}

InternetSettings::~InternetSettings() {
  net::use_internet_settings_for_testing(false);
  // Clearing comes first, so a proxy variable the test set itself does not outlive the object.
  for (const char* name : kProxyVariables)
    ::unsetenv(name);
  for (const auto& [name, value] : saved_)
    ::setenv(name.c_str(), value.c_str(), 1);
}

void InternetSettings::plant(std::optional<win32::DWORD> enable, const std::string& server,
                             const std::string& bypass) {
  // Tests presence, not value: an enable of 0 is still written.
  if (enable)
    desk_->set_registry_dword(win32::HKEY_CURRENT_USER, INTERNET_SETTINGS, u"ProxyEnable", *enable);
  if (!server.empty())
    desk_->set_registry_value(win32::HKEY_CURRENT_USER, INTERNET_SETTINGS, u"ProxyServer",
                              win32::widen(server));
  if (!bypass.empty())
    desk_->set_registry_value(win32::HKEY_CURRENT_USER, INTERNET_SETTINGS, u"ProxyOverride",
                              win32::widen(bypass));
}

}  // namespace velmora::testing
