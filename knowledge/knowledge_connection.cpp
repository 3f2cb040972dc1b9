/*
 * Carries one request and its reply at a time over a socket, with TLS when a context was given.
 * exchange() connects if no socket is open, writes head and body together and feeds what read()
 * returns to a ReplyReader until that is done. write() and read() choose between plain and TLS and
 * turn OpenSSL failures into TimeoutError, ConnectionDropped or OsError. The time-out bounds
 * single socket steps, not the whole exchange. Once connected, exchange() leaves the socket open
 * on success and failure alike, so its caller decides between reuse and close().
 */
#include "knowledge/knowledge_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>

#include "foundation/platform/socket.h"
#include "foundation/workers.h"

namespace velmora::knowledge_transport {
namespace {

// Reports the oldest entry of OpenSSL's error queue and drops the rest, which could otherwise
// mislead a later SSL_get_error.
[[noreturn]] void tls_failure(const char* what) {
  unsigned long code = ERR_get_error();
  char text[256] = "";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  throw OsError(std::string("SSL: ") + what + (code ? std::string(": ") + text : ""));
}

}  // namespace

TlsContext::TlsContext() : ctx_(SSL_CTX_new(TLS_client_method())) {
  if (!ctx_) tls_failure("context");
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  // Without SSL_VERIFY_PEER a client handshake would go on despite an untrusted certificate.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  // A peer that closes without a TLS close alert then reads as a normal end, and exchange() goes
  // by what it has received so far.
  SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  if (SSL_CTX_set_default_verify_paths(ctx_) != 1) tls_failure("trust store");
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx_),
                              X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_X509_STRICT);
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

Connection::Connection(std::string host, int port, std::shared_ptr<TlsContext> tls, double timeout,
                       ConnectSteps steps)
    : host_(std::move(host)),
      port_(port),
      tls_(std::move(tls)),
      timeout_(timeout),
      steps_(std::move(steps)) {}

Connection::~Connection() {
  close();
}

void Connection::set_timeout(double seconds) {
  // Kept for the next connect() too; an open socket takes it at once.
  timeout_ = seconds;
  if (socket_.open()) socket_.set_timeout(seconds);
}

void Connection::close() {
  // The session goes first because it works on the socket's descriptor, which it does not own. The
  // null pointer keeps a second close() from freeing it again.
  if (ssl_) SSL_free(ssl_);
  ssl_ = nullptr;
  socket_.close();
}

void Connection::connect() {
  socket_ = connect_socket(host_, port_, timeout_, steps_);
  socket_.set_no_delay();
  if (!tls_) return;
  ssl_ = SSL_new(tls_->get());
  if (!ssl_) tls_failure("session");
  SSL_set_fd(ssl_, socket_.fd());
  // Without an identity to match, any trusted certificate would do: a setter
  // that fails ends the connection.
  const bool identity =
      platform::is_ip_address(host_)
          ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str()) == 1
          : SSL_set_tlsext_host_name(ssl_, host_.c_str()) == 1 &&
                SSL_set1_host(ssl_, host_.c_str()) == 1;
  if (!identity) {
    close();
    tls_failure("cannot set the server identity");
  }
  ERR_clear_error();
  if (SSL_connect(ssl_) != 1) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      close();
      throw TimeoutError("_ssl.c: The handshake operation timed out");
    }
    // Read before close() frees the session; a failed verification says more than the general
    // handshake error.
    long verify = SSL_get_verify_result(ssl_);
    std::string reason = verify != X509_V_OK ? X509_verify_cert_error_string(verify) : "";
    close();
    if (!reason.empty()) throw OsError("SSL: CERTIFICATE_VERIFY_FAILED: " + reason);
    tls_failure("handshake failed");
  }
}

void Connection::write(std::string_view bytes) {
  if (!ssl_) return socket_.send_all(bytes);
  while (!bytes.empty()) {
    // SSL_get_error also looks at the error queue, so leftovers of an earlier call must go first.
    ERR_clear_error();
    int n = SSL_write(ssl_, bytes.data(), int(bytes.size()));
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      continue;
    }
    int error = SSL_get_error(ssl_, n);
    // On a blocking socket these mean that its time-out passed, so the write is given up, not
    // repeated.
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ ||
        (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
      throw TimeoutError("The write operation timed out");
    if (error == SSL_ERROR_SYSCALL && (errno == EPIPE || errno == ECONNRESET))
      throw ConnectionDropped("Connection reset by peer", errno);
    tls_failure("write");
  }
}

std::size_t Connection::read(char* buffer, std::size_t n) {
  if (!ssl_) return socket_.receive(buffer, n);
  ERR_clear_error();
  int got = SSL_read(ssl_, buffer, int(n));
  if (got > 0) return std::size_t(got);
  int error = SSL_get_error(ssl_, got);
  if (error == SSL_ERROR_ZERO_RETURN) return 0;
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ||
      (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)))
    throw TimeoutError("The read operation timed out");
  if (error == SSL_ERROR_SYSCALL && errno == ECONNRESET)
    throw ConnectionDropped("Connection reset by peer", errno);
  // The stream ended without a TLS close; it is reported as 0, like an orderly end.
  if (error == SSL_ERROR_SYSCALL && got == 0) return 0;
  tls_failure("read");
}

RawReply Connection::exchange(const Request& request, const std::string& target,
                              std::size_t max_body) {
  // A call on a worker that is asked to stop (the program is closing) ends
  // between its steps, each bounded by the time-out.
  workers::throw_if_stopped();
  // A peer that reset a pooled connection makes the TLS write fail with
  // EPIPE (and the request retried) instead of ending the program.
  platform::QuietBrokenPipe quiet;
  if (!socket_.open()) connect();
  // Of two headers with one name the later wins, in first-seen order.
  std::vector<std::pair<std::string, std::string>> headers;
  // X: 1, Y: 2, X: 3 is sent as X: 3, Y: 2. Names are compared with their case, so two spellings
  // of one name are both sent.
  for (const auto& header : request.headers) {
    auto same = std::find_if(headers.begin(), headers.end(),
                             [&](auto& h) { return h.first == header.first; });
    if (same != headers.end())
      same->second = header.second;
    else
      headers.push_back(header);
  }
  bool default_port = port_ == (tls_ ? 443 : 80);
  // Appended piece by piece: GCC 12 mistakes the chained operator+ form for
  // overlapping copies (-Wrestrict) in optimised builds.
  const bool literal_v6 = host_.find(':') != std::string::npos;
  std::string head = request.method;
  head += ' ';
  head += target;
  head += " HTTP/1.1\r\nHost: ";
  // Brackets keep the address's own colons apart from the one before the port.
  if (literal_v6) head += '[';
  head += host_;
  if (literal_v6) head += ']';
  // Port 443 with TLS and 80 without are implied; a plain connection to 8080 adds ":8080".
  if (!default_port) {
    head += ':';
    head += std::to_string(port_);
  }
  head += "\r\nAccept-Encoding: identity\r\nContent-Length: ";
  head += std::to_string(request.body.size());
  head += "\r\n";
  for (const auto& [name, value] : headers)
    head += name + ": " + value + "\r\n";
  head += "\r\n";
  try {
    write(head + request.body);
  } catch (const OsError& e) {
    // Both codes mean that the peer is gone; the type tells the caller that a retry is allowed,
    // while other failures pass unchanged.
    if (e.errno_value() == EPIPE || e.errno_value() == ECONNRESET)
      throw ConnectionDropped(e.what(), e.errno_value());
    throw;
  }

  ReplyReader reader(max_body);
  std::size_t received = 0;
  char buffer[16384];
  while (!reader.done()) {
    workers::throw_if_stopped();
    std::size_t n;
    try {
      n = read(buffer, sizeof buffer);
    } catch (const OsError& e) {
      if (e.errno_value() == ECONNRESET && received == 0)
        throw ConnectionDropped(e.what(), ECONNRESET);
      throw;
    }
    if (n == 0) {
      // With nothing received, the peer closed before answering; after the first byte, the end of
      // the stream is left to the reader.
      if (received == 0) throw ConnectionDropped("Remote end closed connection without response");
      reader.finish();
      break;
    }
    received += n;
    reader.feed(std::string_view(buffer, n));
  }
  return reader.take();
}

}  // namespace velmora::knowledge_transport
