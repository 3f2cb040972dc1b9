// The socket seam and the wake signal on the system's own sockets: a
// loopback listener of the test's own stands in for the server.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using RawSocket = SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using RawSocket = int;
#endif

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/socket.h"
#include "foundation/platform/wake_signal.h"

namespace velmora::seam_test {
namespace {

void close_raw(RawSocket s) {
#ifdef _WIN32
  ::closesocket(s);
#else
  ::close(s);
#endif
}

// A listening loopback socket on a free port (the seam starts Winsock).
class Listener {
 public:
  Listener() {
    // The addresses are dropped. The call has to come first because ::socket fails on Windows
    // until Winsock has been started.
    platform::resolve_stream("127.0.0.1", 1);
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The address was zeroed, so bind got port 0 and the system chose a free one. getsockname
    // overwrites address with the real port, still in network byte order.
    EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // With a backlog the system completes a connection before accept is called, so one thread can
    // connect first and accept afterwards.
    EXPECT_EQ(::listen(socket_, 4), 0);
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(); }
  // open_ makes a second call do nothing, so a test may close early and the destructor will not
  // close a handle value that the system may have given out again.
  void close() {
    if (open_) close_raw(socket_);
    open_ = false;
  }
  RawSocket accept() { return ::accept(socket_, nullptr, nullptr); }

  int port = 0;

 private:
  RawSocket socket_;
  bool open_ = true;
};

// Waits for one handle; 0 milliseconds only looks at the present state. A time-out (0) and a poll
// error (negative) both come back as false.
bool readable(std::intptr_t handle, int milliseconds) {
#ifdef _WIN32
  WSAPOLLFD p{SOCKET(handle), POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, milliseconds) == 1;
#else
  pollfd p{int(handle), POLLIN, 0};
  return ::poll(&p, 1, milliseconds) == 1;
#endif
}

// Connects through the seam and returns the descriptor, which the caller must close. A code of 0
// means connected at once; EINPROGRESS means wait_connected has to deliver the outcome as a pair
// of descriptor and error code.
int connect_to(int port) {
  auto addresses = platform::resolve_stream("127.0.0.1", port);
  EXPECT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.at(0).family, AF_INET);
  auto [fd, code] = platform::start_connect(addresses.at(0));
  EXPECT_TRUE(code == 0 || code == EINPROGRESS) << code;
  if (code == 0) return fd;
  const auto done = platform::wait_connected({fd}, 5000);
  EXPECT_EQ(done.size(), 1u);
  if (done.size() == 1) {
    EXPECT_EQ(done[0].first, fd);
    EXPECT_EQ(done[0].second, 0);
  }
  return fd;
}

TEST(SocketSeam, IpAddressesAreDottedQuadsOrIpv6Only) {
  struct Case {
    const char* host;
    bool ip;
  } cases[] = {{"127.0.0.1", true}, {"::1", true},         {"2001:db8::5", true},
               {"127.1", false},    {"2130706433", false}, {"example.invalid", false},
               {"", false},         {"1.2.3.256", false}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::is_ip_address(c.host), c.ip) << c.host;
}

TEST(SocketSeam, ConnectsSendsReceivesAndTimesOut) {
  Listener listener;
  const int fd = connect_to(listener.port);
  RawSocket peer = listener.accept();
  platform::set_no_delay(fd);
  platform::set_socket_timeout(fd, 0.2);
  EXPECT_EQ(platform::send_some(fd, "ping"), 4u);
  char buffer[16];
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(::send(peer, "pong", 4, 0), 4);
  std::size_t got = platform::receive_some(fd, buffer, sizeof buffer);
  // Received bytes carry no terminator, so the string is built from the returned count.
  EXPECT_EQ(std::string(buffer, got), "pong");
  // Nothing more comes: the receive time-out is a TimeoutError.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(platform::receive_some(fd, buffer, sizeof buffer), TimeoutError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The peer's close is the end of the stream.
  close_raw(peer);
  // A time-out leaves the socket usable, and the end of the stream is a count of 0, not an
  // exception, so callers can tell the two apart.
  EXPECT_EQ(platform::receive_some(fd, buffer, sizeof buffer), 0u);
  platform::close_socket(fd);
}

TEST(SocketSeam, ARefusedConnectIsReportedAsRefused) {
  Listener listener;
  const int port = listener.port;
  // The port was in use by this test a moment ago, which makes it a known number with no listener
  // behind it.
  listener.close();  // nothing listens there now
  auto addresses = platform::resolve_stream("127.0.0.1", port);
  ASSERT_FALSE(addresses.empty());
  auto [fd, code] = platform::start_connect(addresses.at(0));
  // The refusal may arrive at once in code or only after waiting; both ways end in the same check.
  // An empty result means not decided yet, and 50 rounds of 100 ms limit the wait to about 5
  // seconds.
  if (code == EINPROGRESS) {
    std::vector<std::pair<int, int>> done;
    for (int round = 0; round < 50 && done.empty(); ++round)
      done = platform::wait_connected({fd}, 100);
    ASSERT_EQ(done.size(), 1u);
    code = done[0].second;
  }
  EXPECT_EQ(code, ECONNREFUSED);
  // The descriptor stays the caller's even when the connect was refused.
  platform::close_socket(fd);
}

TEST(SocketSeam, AnUnknownHostIsAnOsError) {
  // The .invalid ending is reserved and never registered, so the lookup has no real host to find.
  EXPECT_THROW(platform::resolve_stream("no-such-host.invalid", 443), OsError);
}

TEST(WakeSignalSeam, ReadableFromRaiseUntilClear) {
  platform::WakeSignal signal;
  EXPECT_FALSE(readable(signal.handle(), 0));
  signal.raise();
  signal.raise();
  EXPECT_TRUE(readable(signal.handle(), 2000));
  // One clear undoes both raises: the signal is a state and not a count. It can be raised again
  // afterwards.
  signal.clear();
  EXPECT_FALSE(readable(signal.handle(), 0));
  signal.raise();
  EXPECT_TRUE(readable(signal.handle(), 2000));
}

}  // namespace
}  // namespace velmora::seam_test
