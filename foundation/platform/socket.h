#pragma once
// The few stream-socket calls the knowledge transport makes, behind the seam.
// A socket is an int, as OpenSSL's SSL_set_fd takes it.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

struct ResolvedAddress {
  int family = 0, socktype = 0, protocol = 0;
  std::string address;  // the raw socket address bytes
};

// Addresses in the resolver's order; OsError (the resolver's text) on failure.
std::vector<ResolvedAddress> resolve_stream(const std::string& host, int port);
// A new non-blocking socket with its connect started: (socket, 0 when
// connected at once, else the errno of the start). OsError when no socket can
// be made.
std::pair<int, int> start_connect(const ResolvedAddress& address);
// Waits at most milliseconds for any of sockets to finish connecting; returns
// (socket, 0 or its connect error) for each that did. OsError on failure.
std::vector<std::pair<int, int>> wait_connected(const std::vector<int>& sockets, int milliseconds);

// True when host is an IPv4 address in dotted-quad form or an IPv6 address
// (as inet_pton reads them): "127.1" or "2130706433" is no address here.
bool is_ip_address(const std::string& host) noexcept;
// The address in network order, 4 bytes for IPv4 and 16 for IPv6, read as
// is_ip_address reads it; empty for anything else.
std::string ip_address_bytes(const std::string& host);

void close_socket(int socket) noexcept;
// Blocking mode with a time-out of seconds on every send and receive.
void set_socket_timeout(int socket, double seconds) noexcept;
void set_no_delay(int socket) noexcept;
// Sends some of bytes; TimeoutError on a time-out, OsError (errno kept) else.
std::size_t send_some(int socket, std::string_view bytes);
// At most n bytes; 0 at the end of the stream; errors as send_some.
std::size_t receive_some(int socket, char* buffer, std::size_t n);

// While it lives, a write on this thread to a connection that the peer has
// closed fails with EPIPE instead of raising SIGPIPE, which would end the
// process: the TLS library writes with plain write(). Nothing is changed for
// other threads, and nothing where the signal does not exist.
class QuietBrokenPipe {
 public:
  QuietBrokenPipe() noexcept;
  ~QuietBrokenPipe();
  QuietBrokenPipe(const QuietBrokenPipe&) = delete;
  QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

 private:
  bool was_blocked_ = true;
  bool was_pending_ = true;
};

}  // namespace velmora::platform
