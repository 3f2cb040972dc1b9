#pragma once
// Trust and file primitives: Base64, the strict JSON object reader, signed
// envelopes, data protection and atomic writes. Bytes are std::string.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::secure_crypto {

// Standard Base64 with padding and no line breaks.
std::string encode(std::string_view bytes);
// Strict Base64; a refusal is a ValueError with the decoder's English message.
std::string decode(std::string_view text);
// As decode, for a JSON member: anything but text fails with
// "암호화 파일 형식이 올바르지 않습니다.".
std::string decode_member(const Json& value);

// Largest signed file (envelope) that verified reads; readers of signed files
// cap their reads at this size.
inline constexpr std::size_t MAX_ENVELOPE_BYTES = 2097152;

// Strict JSON object reader: size cap, duplicate members refused at any depth,
// "파일 형식이 올바르지 않습니다." when the top level is not an object.
Json read_json(std::string_view raw, std::size_t maximum = 65536);

struct PublicKey {
  std::string modulus_b64;
  std::string exponent_b64;
};
// The built-in key record; empty members when the build carries none.
PublicKey pinned_public_key();

// Checks a signed envelope and returns its payload record. purpose is the
// expected purpose; an empty product means "velmora-pharmacist".
Json verified(std::string_view raw, std::string_view purpose, std::string_view product = {});
// The same against an explicit key (tests and tools).
Json verified_with(std::string_view raw, std::string_view purpose, std::string_view product,
                   const PublicKey& key);

// Protects bytes for the current user (decrypt=false) or opens them. A refusal
// is an OsError "이 Windows 사용자에서 보호된 열쇠를 열 수 없습니다.".
std::string protect(std::string_view raw, bool decrypt = false);
// The same under an explicit entropy value (what another build would use).
std::string protect(std::string_view raw, bool decrypt, std::string_view entropy);

// Replaces a whole file: temporary file in the same folder, flush, fsync,
// rename. The target keeps its old content on any failure.
void atomic_write(const std::filesystem::path& path, std::string_view raw);
// The same, naming the temporary file "<temporary_prefix><random>.tmp" for
// files whose temporary name is part of their format.
void atomic_write(const std::filesystem::path& path, std::string_view raw,
                  std::string_view temporary_prefix);

// Hook for tests: runs after the temporary file is written and before the
// rename; it may throw to simulate a failure at that point.
void set_atomic_write_fault_for_testing(void (*fault)(const std::filesystem::path& temporary));

// The build's entropy value.
std::string entropy();

}  // namespace velmora::secure_crypto
