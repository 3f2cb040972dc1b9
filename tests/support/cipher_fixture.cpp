/*
 * Creates database files for tests, encrypted or plain, and counts descriptors still open on a
 * file. Both builders delete the old file first, so a script starts on a fresh database.
 */
#include "tests/support/cipher_fixture.h"

#include "foundation/cipher/secure_cipher.h"
#include "foundation/errors.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

void make_encrypted_db(const std::filesystem::path& path, std::string_view key,
                       std::string_view script) {
  std::filesystem::remove(path);
  std::filesystem::create_directories(path.parent_path());
  secure_cipher::Connection db = secure_cipher::create_encrypted(path, key);
  if (!script.empty()) db.execute_script(script);
}

std::string build_dictionary_key() {
  std::string hex = read_file(VELMORA_DEV_DICTIONARY_KEY);
  std::string key;
  // Two hex digits make one byte, and i + 1 < hex.size() ignores an odd last character: 64 digits
  // and a newline still give 32 bytes.
  for (std::size_t i = 0; i + 1 < hex.size() && key.size() < 32; i += 2)
    key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  if (key.size() != 32) throw ValueError("bad development dictionary key");
  return key;
}

}  // namespace velmora::testing

#include <sqlcipher/sqlite3.h>

namespace velmora::testing {

void make_plain_db(const std::filesystem::path& path, std::string_view script) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw OsError("cannot create " + path.string());
  secure_cipher::Connection connection(db);
  connection.execute_script(script);
}

int open_handles_to(const std::filesystem::path& path) {
  std::error_code ec;
  // The /proc links hold resolved paths, so path is resolved too; for a missing file target stays
  // empty and nothing matches.
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    // A descriptor may close between the listing and this read; such an entry is skipped.
    std::error_code link_ec;
    auto resolved = std::filesystem::read_symlink(entry.path(), link_ec);
    if (!link_ec && resolved == target) ++count;
  }
  return count;
}

}  // namespace velmora::testing
