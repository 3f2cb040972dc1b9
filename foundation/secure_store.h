#pragma once
// The switch of a secure data store that this edition keeps off.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::secure_store {

inline constexpr bool ENABLED = false;
std::filesystem::path data_path(const std::string& kind, const std::filesystem::path& fallback);
// SHA-256 of a file's whole content, 64 lower-case hex digits.
std::string digest(const std::filesystem::path& path);
// SHA-256 of bytes, 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace velmora::secure_store
