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

namespace velmora::signing {

struct Signer::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

Signer Signer::from_pem(std::string_view pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  auto key = std::make_shared<Key>();
  key->pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!key->pkey) throw ValueError("not a PEM private key");
  return Signer(key);
}

Signer Signer::from_pem_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return from_pem(s.str());
}

Signer Signer::generate(int bits) {
  auto key = std::make_shared<Key>();
  key->pkey = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key->pkey) throw RuntimeError("RSA key generation failed");
  return Signer(key);
}

std::string Signer::sign(std::string_view payload) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t length = 0;
  std::string signature;
  bool ok =
      EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_->pkey) > 0 &&
      EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(payload.data()),
                     payload.size()) > 0;
  if (ok) {
    signature.resize(length);
    ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                        reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) > 0;
    signature.resize(length);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) throw RuntimeError("signing failed");
  return signature;
}

std::string Signer::envelope(std::string_view payload) const {
  Json envelope = Json::object();
  envelope["payload"] = secure_crypto::encode(payload);
  envelope["signature"] = secure_crypto::encode(sign(payload));
  return json::dump_compact(envelope);
}

secure_crypto::PublicKey Signer::public_key() const {
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  EVP_PKEY_get_bn_param(key_->pkey, OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(key_->pkey, OSSL_PKEY_PARAM_RSA_E, &e);
  auto bytes = [](const BIGNUM* b) {
    std::string out(static_cast<std::size_t>(BN_num_bytes(b)), '\0');
    BN_bn2bin(b, reinterpret_cast<unsigned char*>(out.data()));
    return out;
  };
  secure_crypto::PublicKey key{secure_crypto::encode(bytes(n)), secure_crypto::encode(bytes(e))};
  BN_free(n);
  BN_free(e);
  return key;
}

std::string Signer::private_pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key_->pkey, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

}  // namespace velmora::signing
