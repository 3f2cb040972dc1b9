#pragma once
// A certificate authority made at test time and a server certificate for
// 127.0.0.1 signed by it. Nothing is committed; the files live in a
// temporary folder for the object's lifetime.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"

namespace velmora::testing {

class TestCa {
 public:
  // dns_names: host names the server certificate also carries, for clients
  // that reach 127.0.0.1 under a real host's name.
  explicit TestCa(const std::vector<std::string>& dns_names = {});
  // PEM files: the authority's certificate, the server's chain and key.
  std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
  std::filesystem::path server_cert() const { return dir_ / "server.pem"; }
  std::filesystem::path server_key() const { return dir_ / "server-key.pem"; }

 private:
  TempDir dir_;
};

// Points OpenSSL's default trust store (SSL_CERT_FILE) at a file while alive.
class TrustOnly {
 public:
  explicit TrustOnly(const std::filesystem::path& ca_file);
  ~TrustOnly();

 private:
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace velmora::testing
