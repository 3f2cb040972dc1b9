#pragma once
// Whole-file reads with the system's own error messages.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::file_io {

// The whole file as bytes; OsError (FileNotFoundError) with the system's message.
std::string read_file(const std::filesystem::path& path);
// At most limit + 1 bytes: a longer result tells the caller the file is over
// the limit, even when it grew after its size was taken.
std::string read_file(const std::filesystem::path& path, std::uintmax_t limit);

}  // namespace velmora::file_io
