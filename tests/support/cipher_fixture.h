#pragma once
// Builds encrypted dictionary databases for tests.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::testing {

// Creates path (replacing it) as a SQLCipher database keyed with the raw key
// and runs the script in it.
void make_encrypted_db(const std::filesystem::path& path, std::string_view key,
                       std::string_view script);
// The build's development dictionary key (32 bytes).
std::string build_dictionary_key();

}  // namespace velmora::testing

namespace velmora::testing {
// A plain, unencrypted SQLite file with the script run in it.
void make_plain_db(const std::filesystem::path& path, std::string_view script);
// How many of this process's open file descriptors refer to path.
int open_handles_to(const std::filesystem::path& path);
}  // namespace velmora::testing
