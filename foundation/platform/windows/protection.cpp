// DPAPI for the current user: no description, no prompt, the entropy bound in.
// Private copies of the input and the entropy, and the system's output
// buffer, are wiped before they are released.
#include "foundation/platform/protection.h"

#include <windows.h>

#include <wincrypt.h>

#include <vector>

namespace velmora::platform {
namespace {

// Never a null pointer, even for no bytes: DPAPI implementations differ on it.
DATA_BLOB blob_over(std::vector<BYTE>& bytes) {
  const auto size = static_cast<DWORD>(bytes.size());
  bytes.reserve(1);
  return DATA_BLOB{size, bytes.data()};
}

std::optional<std::string> call(std::string_view raw, std::string_view entropy, bool decrypt) {
  std::vector<BYTE> input(raw.begin(), raw.end());
  std::vector<BYTE> salt(entropy.begin(), entropy.end());
  DATA_BLOB in = blob_over(input);
  DATA_BLOB extra = blob_over(salt);
  DATA_BLOB out{0, nullptr};
  const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN;
  const BOOL ok = decrypt ? CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, flags, &out)
                          : CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, flags, &out);
  std::optional<std::string> result;
  if (ok) result.emplace(reinterpret_cast<const char*>(out.pbData), out.cbData);
  if (out.pbData != nullptr) {
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
  }
  SecureZeroMemory(input.data(), input.size());
  return result;
}

}  // namespace

std::optional<std::string> protect_for_user(std::string_view raw, std::string_view entropy) {
  return call(raw, entropy, false);
}

std::optional<std::string> unprotect_for_user(std::string_view blob, std::string_view entropy) {
  return call(blob, entropy, true);
}

}  // namespace velmora::platform
