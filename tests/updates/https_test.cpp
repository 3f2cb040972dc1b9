// The libcurl transport against a loopback listener that speaks no TLS: only
// HTTPS is ever attempted, a plain answer is no answer, a silent peer times out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "foundation/errors.h"
#include "tests/support/refusal.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

// Accepts connections on 127.0.0.1 and answers each with plain HTTP, or keeps
// silent; counts the connections.
class PlainListener {
 public:
  explicit PlainListener(bool silent) : silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~PlainListener() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stop_) {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      ++connections_;
      char buffer[4096];
      (void)!::read(client, buffer, sizeof buffer);
      if (silent_) {
        while (!stop_ && ::read(client, buffer, sizeof buffer) > 0) {
        }
      } else {
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
        (void)!::write(client, reply, sizeof reply - 1);
      }
      ::close(client);
    }
  }
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HttpsTransport : public ::testing::Test {
 protected:
  void use(const PlainListener& listener, long timeout) {
    HttpsTestSettings settings;
    for (const std::string& host : allowed_hosts())
      settings.connect_to.push_back(host + ":443:127.0.0.1:" + std::to_string(listener.port()));
    settings.timeout_seconds = timeout;
    set_https_for_testing(settings);
  }
  void TearDown() override { reset_https_for_testing(); }
};

TEST_F(HttpsTransport, PlainHttpIsNeverSpoken) {
  PlainListener listener(false);
  use(listener, 5);
  const std::string host = allowed_hosts()[0];
  EXPECT_EQ(testing::refusal([&] { open_update("http://" + host + "/x"); }),
            "업데이트 다운로드 주소가 허용되지 않습니다.");
  EXPECT_EQ(listener.connections(), 0);
  // The transport alone refuses a non-HTTPS address before connecting.
  EXPECT_THROW(https_exchange("http://" + host + "/x"), OsError);
  EXPECT_EQ(listener.connections(), 0);
  // A peer answering in plain text fails the TLS handshake: no body is read.
  EXPECT_THROW(open_update("https://" + host + "/x"), OsError);
  EXPECT_EQ(listener.connections(), 1);
}

TEST_F(HttpsTransport, SilentPeerTimesOut) {
  PlainListener listener(true);
  use(listener, 1);
  EXPECT_THROW(open_update("https://" + allowed_hosts()[0] + "/x"), TimeoutError);
}

}  // namespace
}  // namespace velmora::update_service
