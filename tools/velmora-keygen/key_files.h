#pragma once
// Files the key generator writes. Keys must never exist, even for a moment,
// with wider permissions or half written, so every file is made whole under a
// fresh exclusive name and then renamed into place.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::keygen {

// Lower-case hexadecimal digits of bytes.
std::string hex(std::string_view bytes);

// The whole file at path, read through a size cap; std::runtime_error when it
// cannot be read or is larger.
std::string read_small_file(const std::filesystem::path& path);

// Writes bytes to a temporary file beside path (created exclusively, not
// through a link, with the given mode), syncs it and renames it over path. Every
// write, sync and close is checked; on failure the temporary is removed,
// path is left as it was and std::runtime_error says why.
void write_new_file(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

// write_new_file unless path already holds exactly these bytes, so that an
// unchanged key rebuilds nothing.
void write_if_changed(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

}  // namespace velmora::keygen
