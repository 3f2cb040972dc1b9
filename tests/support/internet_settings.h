#pragma once
// The system proxy configuration under a test's control: the process's proxy
// variables cleared (and put back afterwards) and a fresh simulated desktop
// whose Internet Settings are read as Windows reads them.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "windows/win32/api.h"

namespace win32 {
class SimDesktop;
}

namespace velmora::testing {

class InternetSettings {
 public:
  InternetSettings();
  ~InternetSettings();
  InternetSettings(const InternetSettings&) = delete;
  InternetSettings& operator=(const InternetSettings&) = delete;

  // ProxyEnable (when given), ProxyServer and ProxyOverride (when not empty).
  void plant(std::optional<win32::DWORD> enable, const std::string& server,
             const std::string& bypass = "");
  win32::SimDesktop& desk() { return *desk_; }

 private:
  std::shared_ptr<win32::SimDesktop> desk_;
  std::map<std::string, std::string> saved_;
};

// The registry key the settings live under.
extern const std::u16string INTERNET_SETTINGS;

}  // namespace velmora::testing
