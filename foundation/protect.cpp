// Data protection for the current user under the build's entropy: DPAPI on
// Windows, authenticated encryption with a per-user key elsewhere.
#include <optional>

#include "foundation/errors.h"
#include "foundation/platform/protection.h"
#include "foundation/secure_crypto.h"

namespace velmora::secure_crypto {
namespace {

const char* const kRefused = "이 Windows 사용자에서 보호된 열쇠를 열 수 없습니다.";

}  // namespace

std::string protect(std::string_view raw, bool decrypt) {
  return protect(raw, decrypt, entropy());
}

std::string protect(std::string_view raw, bool decrypt, std::string_view entropy_value) {
  std::optional<std::string> result = decrypt ? platform::unprotect_for_user(raw, entropy_value)
                                              : platform::protect_for_user(raw, entropy_value);
  if (!result) throw OsError(kRefused);
  return std::move(*result);
}

std::string entropy() {
  return VELMORA_DPAPI_ENTROPY;
}

}  // namespace velmora::secure_crypto
