#pragma once
// Signing keys for tests: a fresh RSA-3072 key made once per test process, and
// the build's development key (whose public half the program pins).
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "tools/signing/envelope_signer.h"

namespace velmora::testing {

// An RSA-3072 key made at test time (once per process).
const signing::Signer& test_key();
// The build's development key; envelopes it signs pass secure_crypto::verified.
const signing::Signer& build_key();
// Payload bytes for a record: compact JSON as a publisher would write it.
std::string payload_bytes(const Json& payload);

}  // namespace velmora::testing
