// Data protection: round trip, one changed byte refused, entropy bound in.
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/protection.h"
#include "foundation/secure_crypto.h"
#include "tests/foundation/platform/seam_fixture.h"

namespace velmora::seam_test {
namespace {

const std::string kRefused = "이 Windows 사용자에서 보호된 열쇠를 열 수 없습니다.";

TEST(ProtectionSeam, RoundTripsBytesUnderTheBuildsEntropy) {
  EXPECT_EQ(secure_crypto::entropy(), "Harbinwell/KeepStore/r007");
  const std::string raw = std::string("{\"token\": \"\xED\x86\xA0\xED\x81\xB0\"}\0\xFF", 20);
  const std::string sealed = secure_crypto::protect(raw);
  EXPECT_EQ(sealed.find("token"), std::string::npos);
  EXPECT_EQ(secure_crypto::protect(sealed, true), raw);
  EXPECT_EQ(secure_crypto::protect(secure_crypto::protect(""), true), "");
}

TEST(ProtectionSeam, OneChangedByteInTheSealedDataIsRefused) {
  const std::string sealed = *platform::protect_for_user("secret token", "entropy");
  // The first byte and every byte of the tail (the sealed text and its
  // check). Wine's DPAPI leaves some header fields (provider and algorithm
  // details) outside its check, so the middle of the header is not probed.
  std::vector<std::size_t> positions{0};
  for (std::size_t at = sealed.size() - 32; at < sealed.size(); ++at)
    positions.push_back(at);
  for (std::size_t at : positions) {
    std::string damaged = sealed;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    EXPECT_EQ(platform::unprotect_for_user(damaged, "entropy"), std::nullopt) << "byte " << at;
  }
  EXPECT_EQ(platform::unprotect_for_user(sealed.substr(0, sealed.size() - 1), "entropy"),
            std::nullopt);
  EXPECT_EQ(*platform::unprotect_for_user(sealed, "entropy"), "secret token");
}

TEST(ProtectionSeam, AnotherEntropyOrPlainJsonFailsWithTheSentence) {
  const std::string sealed = secure_crypto::protect("x", false, "Harbinwell/KeepStore/r006");
  for (const std::string& blob : {sealed, std::string("{\"token\": \"plain\"}")}) {
    try {
      secure_crypto::protect(blob, true);
      FAIL() << "opened a foreign blob";
    } catch (const OsError& error) {
      EXPECT_EQ(error.what(), kRefused);
    }
  }
  EXPECT_EQ(secure_crypto::protect(sealed, true, "Harbinwell/KeepStore/r006"), "x");
}

}  // namespace
}  // namespace velmora::seam_test
