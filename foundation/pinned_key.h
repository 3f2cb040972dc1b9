#pragma once
// Filled in by the build from the development key pair or the release key record.
namespace velmora::secure_crypto {
extern const char* const PINNED_MODULUS;
extern const char* const PINNED_EXPONENT;
}  // namespace velmora::secure_crypto
