/*
 * Wraps Winsock for stream connections: look up a host, start connecting, poll for the outcome,
 * then send and receive. start_connect leaves the socket non-blocking so that several attempts can
 * be polled together, and set_socket_timeout makes it blocking again, which the timed sends and
 * receives rely on. Sockets are passed around as int. Connect results come back as a socket paired
 * with an errno-style code, where 0 means connected; other failures are mostly thrown.
 */
#include "foundation/platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cmath>

#include "foundation/errors.h"
#include "foundation/platform/windows/winsock.h"

namespace velmora::platform {

using windows::ensure_winsock;
using windows::throw_socket_error;

std::vector<ResolvedAddress> resolve_stream(const std::string& host, int port) {
  ensure_winsock();
  addrinfo hints{};
  // Asks for IPv4 and IPv6 alike; the stream type below keeps an address from being listed once
  // for each socket type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo answers with a Winsock error code of its own.
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0)
    throw_socket_error(host, rc);
  std::vector<ResolvedAddress> out;
  // The raw address bytes are copied, so the results stay valid after the list is freed.
  for (addrinfo* a = list; a; a = a->ai_next)
    out.push_back({a->ai_family, a->ai_socktype, a->ai_protocol,
                   std::string(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen)});
  ::freeaddrinfo(list);
  return out;
}

std::pair<int, int> start_connect(const ResolvedAddress& a) {
  ensure_winsock();
  // Overlapped as socket() makes them (the send and receive time-outs need it),
  // and not inherited by the processes the program starts.
  SOCKET s = ::WSASocketW(a.family, a.socktype, a.protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) throw_socket_error("socket", ::WSAGetLastError());
  // Socket handles are small kernel handles; OpenSSL's SSL_set_fd takes an int too.
  const int fd = static_cast<int>(s);
  u_long non_blocking = 1;
  if (::ioctlsocket(s, FIONBIO, &non_blocking) != 0) {
    // Saved first, because closesocket may replace the last error.
    const int error = ::WSAGetLastError();
    ::closesocket(s);
    throw_socket_error("socket", error);
  }
  int rc = ::connect(s, reinterpret_cast<const sockaddr*>(a.address.data()), int(a.address.size()));
  // A connect error is returned, not thrown, since a non-blocking connect normally reports
  // WSAEWOULDBLOCK while it is still under way. The socket stays open and is the caller's to
  // close.
  return {fd, rc == 0 ? 0 : windows::errno_of_socket_error(::WSAGetLastError())};
}

std::vector<std::pair<int, int>> wait_connected(const std::vector<int>& sockets, int milliseconds) {
  ensure_winsock();
  std::vector<WSAPOLLFD> pending;
  for (int s : sockets)
    pending.push_back({SOCKET(s), POLLOUT, 0});
  std::vector<std::pair<int, int>> out;
  int rc = ::WSAPoll(pending.data(), ULONG(pending.size()), milliseconds);
  if (rc == SOCKET_ERROR) throw_socket_error("Search connection failed", ::WSAGetLastError());
  for (const WSAPOLLFD& p : pending) {
    // Still connecting, so the socket is left out of the result and can be polled again. If the
    // time runs out with nothing settled, the list is empty.
    if (p.revents == 0) continue;
    // SO_ERROR holds the outcome of the connect that ran in the background.
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
      error = ::WSAGetLastError();
    // A refused connect shows as an error event without a pending error on
    // some Winsock versions.
    if (error == 0 && (p.revents & (POLLERR | POLLHUP)) != 0) error = WSAECONNREFUSED;
    out.emplace_back(static_cast<int>(p.fd),
                     error == 0 ? 0 : windows::errno_of_socket_error(error));
  }
  return out;
}

bool is_ip_address(const std::string& host) noexcept {
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string ip_address_bytes(const std::string& host) {
  unsigned char address[sizeof(in6_addr)];
  const char* bytes = reinterpret_cast<const char*>(address);
  if (::inet_pton(AF_INET, host.c_str(), address) == 1) return std::string(bytes, 4);
  if (::inet_pton(AF_INET6, host.c_str(), address) == 1) return std::string(bytes, 16);
  return "";
}

void close_socket(int socket) noexcept {
  if (socket >= 0) ::closesocket(SOCKET(socket));
}

// Zero or negative seconds become 1 ms, and 0.0015 s is rounded up to 2 ms. The upper bound of 4e9
// fits in a DWORD.
void set_socket_timeout(int socket, double seconds) noexcept {
  u_long blocking = 0;
  ::ioctlsocket(SOCKET(socket), FIONBIO, &blocking);
  // Winsock takes the time-out in whole milliseconds; 0 would mean none.
  const DWORD ms = DWORD(std::clamp(std::ceil(std::max(seconds, 0.001) * 1000), 1.0, 4e9));
  ::setsockopt(SOCKET(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
               sizeof ms);
  ::setsockopt(SOCKET(socket), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms),
               sizeof ms);
}

void set_no_delay(int socket) noexcept {
  BOOL one = TRUE;
  ::setsockopt(SOCKET(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);  // tolerated when refused
}

// May send less than it was given, so the caller has to go on with the rest. The length is capped
// at 2^30 because send takes an int.
std::size_t send_some(int socket, std::string_view bytes) {
  for (;;) {
    const int n =
        ::send(SOCKET(socket), bytes.data(), int(std::min<std::size_t>(bytes.size(), 1 << 30)), 0);
    if (n != SOCKET_ERROR) return std::size_t(n);
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) continue;
    // A socket that would block is reported as timed out, so callers see one error for both.
    throw_socket_error("", error == WSAEWOULDBLOCK ? WSAETIMEDOUT : error);
  }
}

std::size_t receive_some(int socket, char* buffer, std::size_t n) {
  for (;;) {
    const int got = ::recv(SOCKET(socket), buffer, int(std::min<std::size_t>(n, 1 << 30)), 0);
    // For a non-zero n, 0 means that the peer has closed its sending side.
    if (got != SOCKET_ERROR) return std::size_t(got);
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) continue;
    throw_socket_error("", error == WSAEWOULDBLOCK ? WSAETIMEDOUT : error);
  }
}

// Windows raises no signal for a closed connection.
QuietBrokenPipe::QuietBrokenPipe() noexcept = default;
QuietBrokenPipe::~QuietBrokenPipe() = default;

}  // namespace velmora::platform
