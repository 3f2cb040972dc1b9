#pragma once
// Signs payload bytes into the envelope format. The program never signs; this
// serves the developer tools and the tests.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/secure_crypto.h"

namespace velmora::signing {

class Signer {
 public:
  // Loads a PEM private key. ValueError unless it is RSA-3072 with public
  // exponent 65537, the only kind of key the program pins.
  static Signer from_pem_file(const std::filesystem::path& path);
  static Signer from_pem(std::string_view pem);
  // A fresh RSA-3072 key.
  static Signer generate();

  // RSASSA-PKCS1-v1_5 with SHA-256 over the bytes.
  std::string sign(std::string_view payload) const;
  // {"payload": b64, "signature": b64} as compact JSON bytes.
  std::string envelope(std::string_view payload) const;
  secure_crypto::PublicKey public_key() const;
  std::string private_pem() const;

 private:
  struct Key;
  explicit Signer(std::shared_ptr<Key> key) : key_(std::move(key)) {}
  std::shared_ptr<Key> key_;
};

}  // namespace velmora::signing
