// Data protection through the foundation's per-user authenticated
// encryption, and CNG's RSA signature check through OpenSSL.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstring>
#include <memory>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32 {

using sim::last_error;

namespace {

// An algorithm provider (no key) or an imported key.
struct Key {
  // An empty pkey marks an algorithm provider, and the import and verify calls tell the two kinds
  // of handle apart by this test alone. The key is freed when the last shared_ptr to its Key goes.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey{nullptr, &EVP_PKEY_free};
};

// Assembles four little-endian bytes, so 00 01 00 00 reads as 256. Each byte is widened before its
// shift, which keeps the top byte from being shifted into the sign bit of an int.
ULONG read_ulong(const BYTE* at) {
  return static_cast<ULONG>(at[0]) | (static_cast<ULONG>(at[1]) << 8) |
         (static_cast<ULONG>(at[2]) << 16) | (static_cast<ULONG>(at[3]) << 24);
}

// BCRYPT_RSAKEY_BLOB: magic, bit length, exponent size, modulus size, two
// prime sizes, then the exponent and the modulus, big-endian.
EVP_PKEY* public_key_from_blob(const BYTE* blob, ULONG size) {
  // The fixed header is six 4-byte fields, hence 24. Checking this first keeps the reads below
  // inside the blob; the two prime sizes at offsets 16 and 20 are not read.
  if (blob == nullptr || size < 24) return nullptr;
  ULONG magic = read_ulong(blob), exponent_size = read_ulong(blob + 8),
        modulus_size = read_ulong(blob + 12);
  // The sizes must account for the blob exactly: a 3-byte exponent and a 256-byte modulus need 283
  // bytes. The sum is made in 64 bits so that huge size fields cannot wrap round to a matching
  // total.
  if (magic != BCRYPT_RSAPUBLIC_MAGIC || exponent_size == 0 || modulus_size == 0 ||
      static_cast<unsigned long long>(exponent_size) + modulus_size + 24 != size)
    return nullptr;
  std::unique_ptr<BIGNUM, decltype(&BN_free)> e(
      BN_bin2bn(blob + 24, static_cast<int>(exponent_size), nullptr), &BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> n(
      BN_bin2bn(blob + 24 + exponent_size, static_cast<int>(modulus_size), nullptr), &BN_free);
  // The builder refers to the pushed numbers until OSSL_PARAM_BLD_to_param has run, so e and n
  // have to stay alive up to that call.
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        &OSSL_PARAM_BLD_free);
  if (!e || !n || !build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    return nullptr;
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
      OSSL_PARAM_BLD_to_param(build.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* pkey = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  // Ownership passes to the caller; BCryptImportKeyPair puts the pointer straight into Key::pkey.
  return pkey;
}

// The match is exact and case-sensitive: "sha256" gives nullptr, which BCryptVerifySignature
// reports as an invalid parameter. The returned digests are OpenSSL's own static objects and are
// not freed.
const EVP_MD* digest_named(LPCWSTR name) {
  std::u16string id = name == nullptr ? u"" : name;
  if (id == u"SHA256") return EVP_sha256();
  if (id == u"SHA384") return EVP_sha384();
  if (id == u"SHA512") return EVP_sha512();
  if (id == u"SHA1") return EVP_sha1();
  return nullptr;
}

}  // namespace

namespace {

// Both directions share the per-user protection of the foundation.
BOOL protect_blob(std::string_view data, std::string_view entropy, bool decrypt, std::string* out) {
  if (out == nullptr) return sim::failed<BOOL>(ERROR_INVALID_PARAMETER);
  // The result is assigned only once protect has returned, so a failure reported by velmora::Error
  // leaves the old contents of *out. Other exception types pass through to the caller.
  try {
    *out = velmora::secure_crypto::protect(data, decrypt, entropy);
    return 1;
  } catch (const velmora::Error&) {
    return sim::failed<BOOL>(ERROR_INVALID_DATA);
  }
}

}  // namespace

BOOL SimDesktop::CryptProtectData(std::string_view data, LPCWSTR, std::string_view entropy, DWORD,
                                  std::string* out) {
  return protect_blob(data, entropy, false, out);
}

BOOL SimDesktop::CryptUnprotectData(std::string_view data, std::string_view entropy, DWORD,
                                    std::string* out) {
  return protect_blob(data, entropy, true, out);
}

NTSTATUS SimDesktop::BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR,
                                                 ULONG) {
  std::lock_guard lock(state_->mutex);
  // An error handed back by enter becomes the status at once, before the arguments are checked or
  // a handle is made.
  if (auto error = state_->enter("BCryptOpenAlgorithmProvider"))
    return static_cast<NTSTATUS>(*error);
  if (algorithm == nullptr || id == nullptr) return STATUS_INVALID_PARAMETER;
  if (std::u16string(id) != u"RSA") return STATUS_NOT_FOUND;
  std::uintptr_t handle = state_->new_handle();
  // A Key without a pkey stands for the provider. The handle is just the number it is filed under,
  // cast to a pointer type, and is not dereferenced.
  state_->crypto_objects[handle] = std::make_shared<Key>();
  *algorithm = reinterpret_cast<BCRYPT_ALG_HANDLE>(handle);
  return STATUS_SUCCESS;
}

NTSTATUS SimDesktop::BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE,
                                         LPCWSTR blob_type, BCRYPT_KEY_HANDLE* key,
                                         const BYTE* blob, ULONG blob_size, ULONG) {
  std::lock_guard lock(state_->mutex);
  state_->enter("BCryptImportKeyPair");
  auto provider = state_->crypto_objects.find(reinterpret_cast<std::uintptr_t>(algorithm));
  // An imported key passed as the provider is refused as well. The cast is unchecked, so whatever
  // goes into crypto_objects has to be a Key.
  if (provider == state_->crypto_objects.end() ||
      std::static_pointer_cast<Key>(provider->second)->pkey)
    return STATUS_INVALID_HANDLE;
  if (key == nullptr || blob_type == nullptr || std::u16string(blob_type) != u"RSAPUBLICBLOB")
    return STATUS_INVALID_PARAMETER;
  auto object = std::make_shared<Key>();
  // The key is built before a handle is drawn, so a malformed blob leaves the table and *key as
  // they were.
  object->pkey.reset(public_key_from_blob(blob, blob_size));
  if (!object->pkey) return STATUS_INVALID_PARAMETER;
  std::uintptr_t handle = state_->new_handle();
  // The key gets an entry of its own with no link to the provider, so closing the provider does
  // not invalidate it.
  state_->crypto_objects[handle] = object;
  *key = reinterpret_cast<BCRYPT_KEY_HANDLE>(handle);
  return STATUS_SUCCESS;
}

NTSTATUS SimDesktop::BCryptVerifySignature(BCRYPT_KEY_HANDLE key, const void* padding_info,
                                           const BYTE* hash, ULONG hash_size, const BYTE* signature,
                                           ULONG signature_size, ULONG flags) {
  // Holding a reference here lets the RSA check run after the mutex is released, while a
  // concurrent BCryptDestroyKey can remove the table entry without freeing the key in use.
  std::shared_ptr<Key> object;
  {
    std::lock_guard lock(state_->mutex);
    state_->enter("BCryptVerifySignature");
    auto found = state_->crypto_objects.find(reinterpret_cast<std::uintptr_t>(key));
    if (found == state_->crypto_objects.end()) return STATUS_INVALID_HANDLE;
    object = std::static_pointer_cast<Key>(found->second);
    // An algorithm handle passed as a key is refused like a wrong handle.
    if (!object->pkey) return STATUS_INVALID_HANDLE;
  }
  if (flags != BCRYPT_PAD_PKCS1 || padding_info == nullptr || hash == nullptr ||
      signature == nullptr)
    return STATUS_INVALID_PARAMETER;
  const EVP_MD* md =
      digest_named(static_cast<const BCRYPT_PKCS1_PADDING_INFO*>(padding_info)->pszAlgId);
  // The caller passes a finished digest, not the message, so its length must fit the named
  // algorithm: 32 bytes for SHA256, 20 for SHA1.
  if (md == nullptr || static_cast<int>(hash_size) != EVP_MD_get_size(md))
    return STATUS_INVALID_PARAMETER;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new(object->pkey.get(), nullptr), &EVP_PKEY_CTX_free);
  // Padding and digest can be set only after the context has been initialised for verification, so
  // the order of these calls matters.
  if (!context || EVP_PKEY_verify_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(context.get(), md) <= 0)
    return STATUS_INVALID_PARAMETER;
  int verdict = EVP_PKEY_verify(context.get(), signature, signature_size, hash, hash_size);
  // OpenSSL returns 1 for a match and zero or a negative value otherwise; a mismatch and an
  // internal error both come back as an invalid signature.
  return verdict == 1 ? STATUS_SUCCESS : STATUS_INVALID_SIGNATURE;
}

NTSTATUS SimDesktop::BCryptDestroyKey(BCRYPT_KEY_HANDLE key) {
  std::lock_guard lock(state_->mutex);
  state_->enter("BCryptDestroyKey");
  // erase returns how many entries it removed, so destroying the same handle twice gives
  // STATUS_INVALID_HANDLE the second time.
  return state_->crypto_objects.erase(reinterpret_cast<std::uintptr_t>(key)) != 0
             ? STATUS_SUCCESS
             : STATUS_INVALID_HANDLE;
}

NTSTATUS SimDesktop::BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG) {
  std::lock_guard lock(state_->mutex);
  state_->enter("BCryptCloseAlgorithmProvider");
  return state_->crypto_objects.erase(reinterpret_cast<std::uintptr_t>(algorithm)) != 0
             ? STATUS_SUCCESS
             : STATUS_INVALID_HANDLE;
}

}  // namespace win32
