/*
 * Carries out Socket's operations with POSIX calls and supplies the two steps that open a
 * connection: resolving a host and starting a connect. The start step yields a non-blocking
 * descriptor; set_timeout later turns it to blocking mode, which send_all and receive rely on to
 * wait. Failures there become TimeoutError or an OsError with errno.
 */
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/errors.h"
#include "knowledge/knowledge_connect.h"
#include "knowledge/knowledge_socket.h"

namespace velmora::knowledge_transport {

// Closes the descriptor held so far before taking the other one, which would otherwise leak. The
// self-test keeps an assignment to itself from closing the live socket.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Socket::set_timeout(double seconds) {
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  // A zero timeval would mean no time-out at all, so zero and negative values become one
  // millisecond. For 2.5 seconds, tv_sec is 2 and tv_usec 500000.
  seconds = std::max(seconds, 0.001);
  timeval tv{};
  tv.tv_sec = time_t(seconds);
  tv.tv_usec = suseconds_t((seconds - std::floor(seconds)) * 1e6);
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void Socket::set_no_delay() {
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // tolerated when refused
}

void Socket::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // On a blocking socket these codes mean that SO_SNDTIMEO ran out. The limit holds for each
      // send call, not for the whole loop.
      if (errno == EAGAIN || errno == EWOULDBLOCK) throw TimeoutError("timed out");
      throw OsError(std::strerror(errno), errno);
    }
    bytes.remove_prefix(std::size_t(n));
  }
}

std::size_t Socket::receive(char* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::recv(fd_, buffer, n, 0);
    if (got >= 0) return std::size_t(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw TimeoutError("timed out");
    throw OsError(std::strerror(errno), errno);
  }
}

ConnectSteps system_connect_steps() {
  ConnectSteps steps;
  steps.resolve = [](const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0)
      throw OsError(::gai_strerror(rc), rc);
    // Each address is copied as raw bytes, so the results outlive the list freed below, and the
    // resolver's order is kept.
    std::vector<ResolvedAddress> out;
    for (addrinfo* a = list; a; a = a->ai_next)
      out.push_back({a->ai_family, a->ai_socktype, a->ai_protocol,
                     std::string(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen)});
    ::freeaddrinfo(list);
    return out;
  };
  steps.start = [](const ResolvedAddress& a) -> std::pair<int, int> {
    int fd = ::socket(a.family, a.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol);
    if (fd < 0) throw OsError(std::strerror(errno), errno);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(a.address.data()),
                       socklen_t(a.address.size()));
    // A non-blocking connect usually reports EINPROGRESS here. The code is returned, not thrown,
    // together with the open descriptor, which the caller must then close.
    return {fd, rc == 0 ? 0 : errno};
  };
  return steps;
}

}  // namespace velmora::knowledge_transport
