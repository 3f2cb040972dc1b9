#pragma once
// UTF-8 inside, UTF-16 at the Windows boundary.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// A path as UTF-8, for messages.
std::string utf8(const std::filesystem::path& path);

}  // namespace velmora::platform::windows
