/*
 * Loads or generates an RSA private key and signs payloads with it as RSASSA-PKCS1-v1_5 over
 * SHA-256. A key read from PEM has to pass the same limits on type, size and exponent that a
 * generated one meets by construction, so signing doesn't check them again. An envelope is compact
 * JSON that holds the payload and its signature, both encoded as text. OpenSSL reports failure
 * through return values, which are turned into exceptions here once temporary objects are freed.
 */
#include "tools/signing/envelope_signer.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <sstream>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"

namespace velmora::signing {

// Owns the OpenSSL key and frees it once. It is held through a shared_ptr and must not be copied,
// as two copies would free the same key.
struct Signer::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

constexpr int kBits = 3072;
constexpr unsigned long kExponent = 65537;

// The number behind an RSA parameter; a key without it yields none.
struct Number {
  BIGNUM* value = nullptr;
  // The value has to be null beforehand, which makes OpenSSL allocate the number; the destructor
  // then frees it.
  Number(const EVP_PKEY* key, const char* name) { EVP_PKEY_get_bn_param(key, name, &value); }
  ~Number() { BN_free(value); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
};

// Writes the number without leading zero bytes: 65537 becomes the three bytes 01 00 01, and a
// 3072-bit modulus takes 384 bytes.
std::string big_endian(const Number& number) {
  if (!number.value) throw ValueError("the signing key lacks an RSA number");
  std::string out(static_cast<std::size_t>(BN_num_bytes(number.value)), '\0');
  BN_bn2bin(number.value, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// The program pins one RSA-3072 key with exponent 65537 and verifies
// RSASSA-PKCS1-v1_5 only: any other key signs envelopes no installation accepts.
void require_pinnable(const EVP_PKEY* key) {
  // The type comes first, because a bit count means something else for other kinds of key.
  if (!EVP_PKEY_is_a(key, "RSA")) {
    const char* type = EVP_PKEY_get0_type_name(key);
    throw ValueError(std::string("the signing key must be an RSA-3072 private key, not ") +
                     (type ? type : "an unknown type"));
  }
  int bits = EVP_PKEY_get_bits(key);
  if (bits != kBits)
    throw ValueError("the signing key must be an RSA-3072 private key, not RSA-" +
                     std::to_string(bits));
  Number e(key, OSSL_PKEY_PARAM_RSA_E);
  if (!e.value || !BN_is_word(e.value, kExponent))
    throw ValueError("the signing key's public exponent must be 65537");
}

}  // namespace

Signer Signer::from_pem(std::string_view pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  // The holder exists before the key is read, so the key is freed if a check below throws.
  auto key = std::make_shared<Key>();
  key->pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!key->pkey) throw ValueError("not a PEM private key");
  require_pinnable(key->pkey);
  return Signer(key);
}

Signer Signer::from_pem_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot read " + platform::path_text(path));
  std::stringstream s;
  s << in.rdbuf();
  return from_pem(s.str());
}

Signer Signer::generate() {
  auto key = std::make_shared<Key>();
  // EVP_RSA_gen uses the exponent 65537 by default, so the result needs no call to
  // require_pinnable.
  key->pkey = EVP_RSA_gen(kBits);
  if (!key->pkey) throw RuntimeError("RSA key generation failed");
  return Signer(key);
}

std::string Signer::sign(std::string_view payload) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string signature;
  // With no output buffer the first EVP_DigestSign only reports the room needed; the second one
  // signs.
  bool ok =
      ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_->pkey) > 0 &&
      EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(payload.data()),
                     payload.size()) > 0;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                        reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) > 0;
    // The second call sets length to the bytes really written.
    signature.resize(length);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) throw RuntimeError("signing failed");
  return signature;
}

std::string Signer::envelope(std::string_view payload) const {
  Json envelope = Json::object();
  envelope["payload"] = secure_crypto::encode(payload);
  // The signature covers the raw payload, not its encoded form, so a reader has to decode before
  // verifying.
  envelope["signature"] = secure_crypto::encode(sign(payload));
  return json::dump_compact(envelope);
}

secure_crypto::PublicKey Signer::public_key() const {
  Number n(key_->pkey, OSSL_PKEY_PARAM_RSA_N);
  Number e(key_->pkey, OSSL_PKEY_PARAM_RSA_E);
  return {secure_crypto::encode(big_endian(n)), secure_crypto::encode(big_endian(e))};
}

std::string Signer::private_pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher and no passphrase are given, so the PEM text holds the key unencrypted.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio, key_->pkey, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    BIO_free(bio);
    throw RuntimeError("cannot write the private key as PEM");
  }
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The data belongs to the BIO, so it is copied before the BIO is freed.
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

}  // namespace velmora::signing
