#pragma once
// The showcase service on loopback HTTPS: a TLS server with a test
// certificate authority, reached under a public-looking host name through
// curl's connect-to (the transport refuses addresses and test domains), and
// signed releases of real catalogs to publish on it.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "showcase/showcase_updates_sync.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace velmora::testing {

struct Release {
  Json payload;
  std::string raw;
  // File name -> bytes, as the manifest lists them.
  std::map<std::string, std::string> files;
};

// A plain release of a real catalog whose products carry these photos (the
// first product the first photo, and so on).
Release plain_release(int sequence, const std::vector<std::string>& photos = {"glove", "nadol"});
Release closed_release(int sequence);

class ShopService {
 public:
  static constexpr const char* HOST = "content.velmora.co.kr";

  ShopService();
  ~ShopService();
  ShopService(const ShopService&) = delete;
  ShopService& operator=(const ShopService&) = delete;

  // Reaches this server under HOST, trusting only the test authority.
  const showcase_updates::Transport& transport() const { return *transport_; }
  showcase_updates::Transport::Routing routing() const;
  int port() const { return server_->port(); }

  // current.json is the release's manifest, tagged with the SHA-256 of its
  // bytes and answered with 304 to a matching If-None-Match; files/<sha256>
  // serve its files. Files of earlier releases stay served.
  void publish(const Release& release);
  // A fixed answer for a path below /showcase/v1/, before anything published.
  void put(const std::string& path, ServerReply reply);
  void clear_overrides();
  // Runs on the server's thread before each answer (to hold a request back).
  void before_answer(std::function<void(const ServerRequest&)> hook);

  // Requests for a path below /showcase/v1/ since the last forget().
  std::vector<ServerRequest> requests(std::string_view path) const;
  int hits(std::string_view path) const { return static_cast<int>(requests(path).size()); }
  // Requests for any file, and requests of any kind.
  int file_hits() const;
  int server_requests() const;
  void forget();

 private:
  struct State {
    std::mutex mutex;
    std::string manifest;
    std::map<std::string, std::string> files;  // sha256 -> bytes
    std::map<std::string, ServerReply> overrides;
    std::function<void(const ServerRequest&)> hook;
  };
  TestCa ca_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<showcase_updates::Transport> transport_;
  std::size_t forgotten_ = 0;
};

// The header's value, or "" (names compared without case).
std::string header(const ServerRequest& request, std::string_view name);

}  // namespace velmora::testing
