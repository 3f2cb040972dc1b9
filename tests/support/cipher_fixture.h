#pragma once
// Builds encrypted dictionary databases for tests.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::testing {

// Creates path (replacing it) as a SQLCipher database keyed with the raw key
// and runs the script in it.
void make_encrypted_db(const std::filesystem::path& path, std::string_view key, std::string_view script);
// The build's development dictionary key (32 bytes).
std::string build_dictionary_key();

}  // namespace velmora::testing
