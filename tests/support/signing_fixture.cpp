/*
 * Provides two signing keys, each loaded or generated on first use and then kept for the process,
 * and the compact JSON bytes to sign.
 */
#include "tests/support/signing_fixture.h"

namespace velmora::testing {

const signing::Signer& test_key() {
  static const signing::Signer key = signing::Signer::generate();
  return key;
}

const signing::Signer& build_key() {
  static const signing::Signer key = signing::Signer::from_pem_file(VELMORA_DEV_PRIVATE_KEY);
  return key;
}

std::string payload_bytes(const Json& payload) {
  return json::dump_compact(payload);
}

}  // namespace velmora::testing
