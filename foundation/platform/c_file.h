#pragma once
// A C stream on a path of any characters (std::fopen takes narrow text only,
// which is not a full path on every system).
#include <cstdio>
#include <filesystem>

namespace velmora::platform {

// std::fopen's modes and result: null with errno set when the file does not open.
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode);

}  // namespace velmora::platform
