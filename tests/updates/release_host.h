#pragma once
// The release hosts on loopback HTTPS: one TLS server answering for every
// allowed host name (through the transport's test seam, with a test
// certificate authority made for those names), and a second, foreign host
// that counts whether anyone ever connected to it.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace velmora::testing {

class ReleaseHost {
 public:
  // timeout_seconds: every single wait of the client.
  explicit ReleaseHost(long timeout_seconds = 20);
  ~ReleaseHost();
  ReleaseHost(const ReleaseHost&) = delete;
  ReleaseHost& operator=(const ReleaseHost&) = delete;

  // Serves reply for the path of url (any allowed host); others get 404.
  void put(const std::string& url, ServerReply reply);
  void put(const std::string& url, std::string body);
  // Requests the release hosts have seen for the path of url.
  int hits(const std::string& url) const;
  // Connections the foreign host "evil.host" has accepted.
  int foreign_connections() const { return foreign_->connections(); }

  static constexpr const char* FOREIGN = "evil.host";

 private:
  TestCa ca_;
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::map<std::string, ServerReply>> replies_ =
      std::make_shared<std::map<std::string, ServerReply>>();
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<LoopbackServer> foreign_;
};

// The path of an address ("/a/b" of "https://host/a/b").
std::string path_of(const std::string& url);

}  // namespace velmora::testing
