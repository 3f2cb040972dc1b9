#include "tests/support/cipher_fixture.h"

#include "foundation/cipher/secure_cipher.h"
#include "foundation/errors.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

void make_encrypted_db(const std::filesystem::path& path, std::string_view key, std::string_view script) {
  std::filesystem::remove(path);
  std::filesystem::create_directories(path.parent_path());
  secure_cipher::Connection db = secure_cipher::create_encrypted(path, key);
  if (!script.empty()) db.execute_script(script);
}

std::string build_dictionary_key() {
  std::string hex = read_file(VELMORA_DEV_DICTIONARY_KEY);
  std::string key;
  for (std::size_t i = 0; i + 1 < hex.size() && key.size() < 32; i += 2)
    key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  if (key.size() != 32) throw ValueError("bad development dictionary key");
  return key;
}

}  // namespace velmora::testing
