#pragma once
// A forward proxy on 127.0.0.1 for HTTPS clients: it answers CONNECT by
// tunnelling to one loopback port, whatever host the request names, and
// logs the targets asked for. Anything but CONNECT gets 405. Bounded like
// the loopback server: every wait is polled, so the destructor ends quickly.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

class ConnectProxy {
 public:
  // Every tunnel leads to 127.0.0.1:port.
  explicit ConnectProxy(int port);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>", as a proxy list names it.
  std::string address() const;
  // The CONNECT targets so far ("host:443").
  std::vector<std::string> targets() const;

 private:
  void accept_loop();
  void serve(int client);

  int target_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace velmora::testing
