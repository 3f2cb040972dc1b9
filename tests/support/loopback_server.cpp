/*
 * Accepts connections on one thread and serves each on its own, reading requests from a buffered
 * stream, logging them and writing whatever reply the handler describes. Plain and TLS connections
 * share the same path through Stream. One mutex guards the handler, the log, the open descriptors
 * and the thread list. Shutdown relies on the stop flag for polled waits and on socket shutdown
 * for blocked calls.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include "foundation/errors.h"

namespace velmora::testing {
namespace {

constexpr int kIdleMs = 30000;

// Waits up to ms for fd to be readable, in short slices so stop is seen.
bool wait_readable(int fd, int ms, const std::atomic<bool>& stop) {
  // Counts slices, not clock time: 30000 ms is at most 1500 polls of 20 ms. A hang-up or error
  // also counts as readable, and the read that follows reports it.
  for (int waited = 0; waited < ms && !stop; waited += 20) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) return true;
  }
  return false;
}

// One connection's byte stream. buffer holds what was received but not yet used, which may include
// the start of the next request. The descriptor and ssl stay owned by serve.
struct Stream {
  int fd;
  SSL* ssl;
  const std::atomic<bool>& stop;
  std::string buffer;

  bool fill() {
    char chunk[16384];
    // Bytes already decrypted inside ssl do not make the socket readable, so polling then could
    // wait although data is there.
    if (!(ssl && SSL_pending(ssl) > 0) && !wait_readable(fd, kIdleMs, stop)) return false;
    int n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : int(::recv(fd, chunk, sizeof chunk, 0));
    if (n <= 0) return false;
    buffer.append(chunk, std::size_t(n));
    return true;
  }
  // False once the client is gone.
  bool send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      int n = ssl ? SSL_write(ssl, bytes.data() + sent, int(bytes.size() - sent))
                  : int(::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
      if (n <= 0) return false;
      sent += std::size_t(n);
    }
    return true;
  }
};

// Used to compare header names, whose case does not matter. The cast is needed because tolower is
// undefined for negative char values.
std::string lower(std::string s) {
  for (char& c : s)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int listen_loopback(int& port, const char* what) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // sin_port stays 0, so bind picks a free port and getsockname reads it back. The caller owns the
  // returned descriptor.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw OsError(std::string(what) + " cannot listen");
  }
  port = ntohs(address.sin_port);
  return fd;
}

LoopbackServer::LoopbackServer(Handler handler, std::optional<Tls> tls, int max_connections)
    : handler_(std::move(handler)), max_connections_(max_connections) {
  // A client that hangs up mid-body (a refused download) must not end the
  // test process with SIGPIPE while the server is still writing.
  std::signal(SIGPIPE, SIG_IGN);
  if (tls) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, tls->cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, tls->key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw OsError("test server TLS set-up failed");
  }
  // TLS is ready before the acceptor starts, because the serving threads read tls_ without a lock.
  listen_fd_ = listen_loopback(port_, "test server");
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  // The acceptor ends first, so no descriptor or thread is added after this. Dropping the
  // connections then wakes threads blocked in a handshake or write, which do not look at stop_.
  // The joins run without the mutex, since each thread takes it on its way out, and the TLS
  // context goes last because those threads use it.
  acceptor_.join();
  drop_connections();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads)
    t.join();
  ::close(listen_fd_);
  if (tls_) SSL_CTX_free(tls_);
}

std::string LoopbackServer::url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<ServerRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void LoopbackServer::set_handler(Handler handler) {
  // Takes effect from the next request, even on an open connection; a call already running keeps
  // its own copy.
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LoopbackServer::drop_connections() {
  std::lock_guard lock(mutex_);
  // Only shut down, not closed: the serving thread still uses the descriptor and closes it itself.
  for (int fd : open_fds_)
    ::shutdown(fd, SHUT_RDWR);
}

void LoopbackServer::accept_loop() {
  // The server's own writes to a client that hung up never raise SIGPIPE,
  // even in a test that restores the signal's default action for its client
  // side (the serving threads inherit this mask).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stop_) {
    if (!wait_readable(listen_fd_, 20, stop_)) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;  // replies go out at once, as a real service's would
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Counts every accepted connection and never goes down, so the limit covers the server's
    // lifetime, not simultaneous clients. With a limit of 32 the 33rd is closed at once, yet
    // connections() includes it.
    int id = ++accepted_;
    if (id > max_connections_) {
      ::close(fd);
      continue;
    }
    std::lock_guard lock(mutex_);
    // Listed before its thread starts, so the thread's removal at the end finds it.
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd, id] { serve(fd, id); });
  }
}

void LoopbackServer::serve(int fd, int id) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      goto done;
    }
  }
  {
    // The enclosing block lets the goto above reach done, as a jump may not enter the scope of an
    // initialized variable.
    Stream stream{fd, ssl, stop_, {}};
    for (;;) {
      std::size_t end;
      // The buffer is searched before reading, so a request that arrived along with the previous
      // one is served without waiting.
      while ((end = stream.buffer.find("\r\n\r\n")) == std::string::npos)
        if (!stream.fill()) goto done;
      ServerRequest request;
      request.connection = id;
      std::string head = stream.buffer.substr(0, end);
      stream.buffer.erase(0, end + 4);
      std::size_t line_end = head.find("\r\n");
      std::string first = head.substr(0, line_end);
      request.method = first.substr(0, first.find(' '));
      request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
      std::size_t length = 0;
      // at is the line break before the next header. In "GET / HTTP/1.1", "A: 1", "B: 2" it starts
      // at 14, the next break is at 20, and 4 characters from 16 give "A: 1".
      for (std::size_t at = line_end; at != std::string::npos && at < head.size();) {
        std::size_t next = head.find("\r\n", at + 2);
        std::string line =
            head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        at = next;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
        if (lower(line.substr(0, colon)) == "content-length") length = std::stoul(value);
      }
      while (stream.buffer.size() < length)
        if (!stream.fill()) goto done;
      request.body = stream.buffer.substr(0, length);
      stream.buffer.erase(0, length);
      // Copied under the lock and called outside it, so a slow handler does not hold up other
      // connections and may use the server's own methods.
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        log_.push_back(request);
        handler = handler_;
      }
      ServerReply reply = handler(request);
      for (double waited = 0; waited < reply.delay && !stop_; waited += 0.01)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (reply.drop) goto done;
      if (reply.raw) {
        stream.send(*reply.raw);
        goto done;
      }
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
      for (auto& [n, v] : reply.headers)
        out += n + ": " + v + "\r\n";
      // announced can exceed the body: 100 claimed with 40 sent leaves the client 60 bytes short
      // when the connection closes.
      out +=
          "Content-Length: " + std::to_string(reply.announced.value_or(reply.body.size())) + "\r\n";
      if (reply.close) out += "Connection: close\r\n";
      out += "\r\n";
      if (reply.trickle > 0) {
        bool open = stream.send(out);
        // A 10-byte body with piece 4 goes out as 4, 4 and 2 bytes, with a pause before the second
        // and third. piece must be above 0, or at would not advance.
        for (std::size_t at = 0; open && at < reply.body.size() && !stop_; at += reply.piece) {
          if (at > 0)
            for (double waited = 0; waited < reply.trickle && !stop_; waited += 0.01)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          open = stream.send(reply.body.substr(at, reply.piece));
        }
        if (!open) goto done;
      } else {
        stream.send(out + reply.body);
      }
      // After a false length the client cannot tell where the next reply starts, so the connection
      // is not reused.
      if (reply.close || reply.announced) goto done;
    }
  }
done:
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  // Removal and close happen under one lock, so drop_connections cannot shut down a descriptor
  // number that has since been reused.
  std::lock_guard lock(mutex_);
  open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
  ::close(fd);
}

}  // namespace velmora::testing
