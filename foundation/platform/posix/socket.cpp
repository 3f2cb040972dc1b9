/*
 * Resolves host names, connects stream sockets, moves bytes over them and keeps SIGPIPE away from
 * the calling thread. Addresses from resolve_stream() go to start_connect(), whose non-blocking
 * sockets wait_connected() polls; set_socket_timeout() then makes a socket blocking, so that
 * send_some() and receive_some() can report an expired wait as TimeoutError. Sockets are plain
 * ints with no owner object: whoever gets one from start_connect() must pass it to close_socket(),
 * even after a failed connect.
 */
#include "foundation/platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/errors.h"

namespace velmora::platform {

std::vector<ResolvedAddress> resolve_stream(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  // rc is a resolver code, not an errno, hence gai_strerror for its text.
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0)
    throw OsError(::gai_strerror(rc), rc);
  std::vector<ResolvedAddress> out;
  // The address bytes are copied, as the list is freed before returning.
  for (addrinfo* a = list; a; a = a->ai_next)
    out.push_back({a->ai_family, a->ai_socktype, a->ai_protocol,
                   std::string(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen)});
  ::freeaddrinfo(list);
  return out;
}

std::pair<int, int> start_connect(const ResolvedAddress& a) {
  int fd = ::socket(a.family, a.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol);
  if (fd < 0) throw OsError(std::strerror(errno), errno);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(a.address.data()),
                     socklen_t(a.address.size()));
  // A non-blocking connect usually gives EINPROGRESS here. Other errors are returned the same way,
  // with the socket still open.
  return {fd, rc == 0 ? 0 : errno};
}

std::vector<std::pair<int, int>> wait_connected(const std::vector<int>& sockets, int milliseconds) {
  std::vector<pollfd> pending;
  for (int s : sockets)
    pending.push_back({s, POLLOUT, 0});
  std::vector<std::pair<int, int>> out;
  int rc = ::poll(pending.data(), nfds_t(pending.size()), milliseconds);
  if (rc < 0) {
    // An interrupted wait looks like one that ran out: an empty list, and the caller may poll
    // again.
    if (errno == EINTR) return out;
    throw OsError("Search connection failed", errno);
  }
  for (const pollfd& p : pending) {
    if (p.revents == 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    // A failed connect also wakes poll, so readiness alone proves nothing; SO_ERROR tells the two
    // apart. Reading it clears it, so an error is reported once.
    if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    out.emplace_back(p.fd, error);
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
  if (socket >= 0) ::close(socket);
}

void set_socket_timeout(int socket, double seconds) noexcept {
  int flags = ::fcntl(socket, F_GETFL);
  // The time-outs below have no effect on a non-blocking socket.
  if (flags >= 0) ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
  // A zero timeval would mean no time-out at all, so zero and negative values become one
  // millisecond.
  seconds = std::max(seconds, 0.001);
  timeval tv{};
  tv.tv_sec = time_t(seconds);
  // 2.5 seconds become tv_sec 2 and tv_usec 500000.
  tv.tv_usec = suseconds_t((seconds - std::floor(seconds)) * 1e6);
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void set_no_delay(int socket) noexcept {
  int one = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // tolerated when refused
}

std::size_t send_some(int socket, std::string_view bytes) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer show up as EPIPE rather than as SIGPIPE.
    ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return std::size_t(n);
    if (errno == EINTR) continue;
    // On a blocking socket these codes mean that the send time-out has passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw TimeoutError("timed out");
    throw OsError(std::strerror(errno), errno);
  }
}

std::size_t receive_some(int socket, char* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::recv(socket, buffer, n, 0);
    if (got >= 0) return std::size_t(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw TimeoutError("timed out");
    throw OsError(std::strerror(errno), errno);
  }
}

namespace {

sigset_t broken_pipe() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool pipe_signal_pending() noexcept {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

// The signal is blocked for this thread; one that a write raised meanwhile
// stays pending and is taken back before the old mask returns.
QuietBrokenPipe::QuietBrokenPipe() noexcept {
  const sigset_t set = broken_pipe();
  sigset_t old;
  // On failure both flags keep their default true, so the destructor changes nothing.
  if (pthread_sigmask(SIG_BLOCK, &set, &old) != 0) return;
  was_blocked_ = sigismember(&old, SIGPIPE) == 1;
  was_pending_ = pipe_signal_pending();
}

QuietBrokenPipe::~QuietBrokenPipe() {
  const sigset_t set = broken_pipe();
  // Only a signal that became pending during this object's life is taken; an earlier one is left
  // for whoever it was meant for. This must come before unblocking, which would deliver it. The
  // zero time-out keeps the call from waiting.
  if (!was_pending_ && pipe_signal_pending()) {
    const timespec none{0, 0};
    while (sigtimedwait(&set, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  // An inner object of a nested pair finds the signal already blocked and leaves it so for the
  // outer one.
  if (!was_blocked_) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace velmora::platform
