#pragma once
// Whole-file reads and writes with the system's own error messages.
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
// Writes every byte to an open descriptor, retrying short writes.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& where);

}  // namespace velmora::file_io
