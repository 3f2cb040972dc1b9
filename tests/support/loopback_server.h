#pragma once
// A scriptable HTTP/1.1 server on 127.0.0.1 (plain, or TLS with a TestCa
// certificate) for transport tests: replies, statuses, delays, drops, bodies
// shorter than announced, keep-alive or close, and a request log. Bounded:
// at most max_connections (32 unless asked), every wait polled so the
// destructor ends quickly.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;

namespace velmora::testing {

struct ServerRequest {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
  int connection = 0;  // 1 for the first accepted connection, and so on
};

struct ServerReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::size_t> announced;  // Content-Length to claim; default the body size
  bool close = false;                    // send "Connection: close" and close after the reply
  bool drop = false;                     // close without any reply
  double delay = 0;                      // seconds before replying
  double trickle = 0;                    // seconds between pieces of the body; 0: all at once
  std::size_t piece = 1;                 // bytes of the body per piece when trickling
  std::optional<std::string> raw;        // bytes sent as they are instead of a reply
};

// A listening socket on 127.0.0.1 at a port the system chooses; PORT gets
// it. WHAT names the server in the error.
int listen_loopback(int& port, const char* what);

class LoopbackServer {
 public:
  using Handler = std::function<ServerReply(const ServerRequest&)>;
  struct Tls {
    std::filesystem::path cert, key;
  };
  explicit LoopbackServer(Handler handler, std::optional<Tls> tls = std::nullopt,
                          int max_connections = 32);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" or "https://...".
  std::string url() const;
  std::vector<ServerRequest> requests() const;
  int connections() const { return accepted_; }
  void set_handler(Handler handler);
  // Closes every open connection on the server side (a pooled client
  // connection then finds its peer gone).
  void drop_connections();

 private:
  void accept_loop();
  void serve(int fd, int id);

  Handler handler_;
  ssl_ctx_st* tls_ = nullptr;
  int max_connections_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex mutex_;
  std::vector<ServerRequest> log_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace velmora::testing
