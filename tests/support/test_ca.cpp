/*
 * Builds a small certificate chain with OpenSSL and writes it as PEM files, and redirects
 * OpenSSL's default trust file through an environment variable. TestCa makes a self-signed
 * authority first, then uses its certificate and key to sign the server certificate. TrustOnly
 * saves the old variable and puts it back, so nested objects must end in reverse order.
 */
#include "tests/support/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "foundation/errors.h"

namespace velmora::testing {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key make_key() {
  return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// Adds one extension from its text form. The context supplies both certificates, since values such
// as the key identifiers are computed from them. X509_add_ext stores a copy, so the extension made
// here is still ours to free.
void extend(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw OsError("test certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuer_key, long serial,
               const std::string& names = "IP:127.0.0.1") {
  Cert cert(X509_new(), X509_free);
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago until a day from now, so a small clock difference does not make it not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // A null issuer means self-signed: the certificate names itself as issuer, and issuer_key must
  // then be its own key.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // The order matters for the authority: its authority key identifier is copied from its own
  // subject key identifier, which must already be there. The hash in turn needs the public key set
  // above.
  extend(cert.get(), signer, NID_subject_key_identifier, "hash");
  extend(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!issuer) {
    extend(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    extend(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    extend(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    extend(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    extend(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    extend(cert.get(), signer, NID_subject_alt_name, names.c_str());
  }
  // Signing comes last because the signature covers every field and extension added before it.
  if (!X509_sign(cert.get(), issuer_key, EVP_sha256())) throw OsError("test certificate signing");
  return cert;
}

void write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw OsError("cannot write " + path.string());
  // Writes the certificate when there is one, otherwise the private key, unencrypted.
  bool ok = cert ? PEM_write_X509(f, cert)
                 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  if (!ok) throw OsError("cannot write " + path.string());
}

}  // namespace

TestCa::TestCa(const std::vector<std::string>& dns_names) {
  std::string names = "IP:127.0.0.1";
  for (const std::string& name : dns_names)
    names += ",DNS:" + name;
  Key ca_key = make_key(), server_key_ = make_key();
  Cert ca = make_cert(ca_key.get(), "Velmora Test CA", nullptr, ca_key.get(), 1);
  Cert server = make_cert(server_key_.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, names);
  write_pem(ca_file(), ca.get(), nullptr);
  write_pem(server_cert(), server.get(), nullptr);
  write_pem(server_key(), nullptr, server_key_.get());
}

TrustOnly::TrustOnly(const std::filesystem::path& ca_file) {
  if (const char* v = std::getenv("SSL_CERT_FILE")) {
    previous_ = v;
    had_previous_ = true;
  }
  ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
}

TrustOnly::~TrustOnly() {
  if (had_previous_)
    ::setenv("SSL_CERT_FILE", previous_.c_str(), 1);
  else
    ::unsetenv("SSL_CERT_FILE");
}

}  // namespace velmora::testing
