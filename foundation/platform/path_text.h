#pragma once
// Text and paths meet here, and only here. mingw's standard library turns a
// path made from std::string into UTF-16 byte by byte and reads one back
// into the ANSI code page, so Korean names come out garbled on Windows;
// these convert as UTF-8 on every system (UTF-16 inside a Windows path, the
// same bytes elsewhere).
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::platform {

// UTF-8 text as a path. Malformed UTF-8 becomes U+FFFD on Windows.
std::filesystem::path to_path(std::string_view utf8);
// A path as UTF-8 text: for messages, reports, keys and other programs.
std::string path_text(const std::filesystem::path& path);
// The same with "/" between the components on every system.
std::string generic_path_text(const std::filesystem::path& path);

}  // namespace velmora::platform
