// Signed envelopes: {payload, signature}, RSASSA-PKCS1-v1_5 with SHA-256 over
// the decoded payload bytes, checked before the payload is parsed.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/pinned_key.h"
#include "foundation/secure_crypto.h"

namespace velmora::secure_crypto {
namespace {

const char* const kDefaultProduct = "velmora-pharmacist";
// Cap on the decoded payload, separate from the envelope's. An envelope of 2097152 characters
// could hold up to 1572864 decoded bytes, so this limit can still refuse one that passed the
// first.
const std::size_t kPayloadMax = 1048576;

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Builds a public key from big-endian modulus and exponent bytes. Any failing step leaves key
// null, and the caller gets an empty pointer instead of an exception.
KeyPtr rsa_key(const std::string& modulus, const std::string& exponent) {
  BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulus.data()),
                        static_cast<int>(modulus.size()), nullptr);
  BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(exponent.data()),
                        static_cast<int>(exponent.size()), nullptr);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY* key = nullptr;
  // The builder refers to n and e until OSSL_PARAM_BLD_to_param has run, so they are freed only at
  // the end. The free calls accept null, which lets one cleanup path serve every failure.
  if (n && e && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) &&
      (params = OSSL_PARAM_BLD_to_param(bld)) != nullptr) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    if (ctx && EVP_PKEY_fromdata_init(ctx) > 0)
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
  }
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n);
  BN_free(e);
  return KeyPtr(key);
}

bool signature_matches(const std::string& payload, const std::string& signature, EVP_PKEY* key) {
  // A key that could not be built counts as a mismatch, so verify reports it with the same
  // signature error.
  if (!key) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;
  // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors, so
  // only 1 counts as a match. pctx belongs to ctx and is not freed separately.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, key) > 0 &&
            EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) > 0 &&
            EVP_DigestVerify(
                ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

PublicKey key_from_record(const Json& record) {
  for (const char* name : {"modulus", "exponent"}) {
    // The presence test comes first because operator[] on a const record must not be used with a
    // missing member.
    if (!record.contains(name)) throw KeyError(name);
    if (!record[name].is_string()) throw ValueError("암호화 파일 형식이 올바르지 않습니다.");
  }
  return PublicKey{record["modulus"].get<std::string>(), record["exponent"].get<std::string>()};
}

// Called by verify only after the envelope has been decoded, so a malformed envelope is refused
// without reading the key file.
PublicKey effective_key() {
  PublicKey pinned = pinned_public_key();
  if (!pinned.modulus_b64.empty()) return pinned;
  // A build without a built-in key reads the key record beside the program.
  std::filesystem::path file = app_paths::root() / "assets" / "update-public-key.json";
  constexpr std::size_t kKeyRecordMax = 65536;
  return key_from_record(read_json(file_io::read_file(file, kKeyRecordMax), kKeyRecordMax));
}

}  // namespace

PublicKey pinned_public_key() {
  return PublicKey{PINNED_MODULUS, PINNED_EXPONENT};
}

namespace {

// Common path of verified and verified_with, which differ only in where the key comes from. The
// steps run from envelope shape to signature to payload fields; each failure throws, so a returned
// record has passed all of them.
template <typename KeySource>
Json verify(std::string_view raw, std::string_view purpose, std::string_view product,
            KeySource key_source) {
  Json envelope = read_json(raw, MAX_ENVELOPE_BYTES);
  // Exactly two members with both names present means that no extra member can travel unsigned
  // beside the payload.
  if (envelope.size() != 2 || !envelope.contains("payload") || !envelope.contains("signature"))
    throw ValueError("서명 파일 형식이 올바르지 않습니다.");
  std::string payload = decode_member(envelope["payload"]);
  std::string signature = decode_member(envelope["signature"]);
  PublicKey key = key_source();
  KeyPtr rsa = rsa_key(decode(key.modulus_b64), decode(key.exponent_b64));
  // The signature covers the decoded bytes, and those same bytes are parsed next. Parsing must
  // stay below this test so that unsigned content never reaches the second read_json.
  if (!signature_matches(payload, signature, rsa.get()))
    throw ValueError("발행자 서명이 일치하지 않습니다.");
  Json record = read_json(payload, kPayloadMax);
  std::string expected_product = product.empty() ? kDefaultProduct : std::string(product);
  // A missing or non-text member compares as unequal instead of throwing, so it ends in the same
  // refusal as a wrong value.
  auto text_equals = [&](const char* name, std::string_view expected) {
    auto it = record.find(name);
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
  };
  // Numeric equality for format: 1.0 passes, "1" does not.
  auto format = record.find("format");
  // A valid signature alone is not enough: product and purpose must match too, or a file signed
  // for one use would be accepted for another.
  if (format == record.end() || !json::number_equals(*format, 1) ||
      !text_equals("product", expected_product) || !text_equals("purpose", purpose))
    throw ValueError("다른 용도의 서명 파일입니다.");
  return record;
}

}  // namespace

Json verified_with(std::string_view raw, std::string_view purpose, std::string_view product,
                   const PublicKey& key) {
  return verify(raw, purpose, product, [&] { return key; });
}

Json verified(std::string_view raw, std::string_view purpose, std::string_view product) {
  return verify(raw, purpose, product, effective_key);
}

}  // namespace velmora::secure_crypto
