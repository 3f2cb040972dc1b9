#pragma once
// One HTTP/1.1 client connection (plain or TLS) to the origin, opened on its
// first request through connect_socket.
#include <memory>
#include <string>

#include "knowledge/knowledge_connect.h"
#include "knowledge/knowledge_http.h"
#include "knowledge/knowledge_reply_reader.h"

struct ssl_ctx_st;
struct ssl_st;

namespace velmora::knowledge_transport {

// The remote end closed before any status line, a reset or a broken pipe: the
// failures that a pooled connection may meet and that allow one retry.
class ConnectionDropped : public OsError {
 public:
  using OsError::OsError;
  const char* kind() const noexcept override { return "ConnectionError"; }
};

// The TLS client context shared by an opener's connections: system trust
// store, TLS 1.2 or later, strict X.509, partial chains accepted.
class TlsContext {
 public:
  TlsContext();
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  ssl_ctx_st* get() const { return ctx_; }

 private:
  ssl_ctx_st* ctx_;
};

class Connection {
 public:
  // tls: the shared context for https, none for plain http.
  Connection(std::string host, int port, std::shared_ptr<TlsContext> tls, double timeout,
             ConnectSteps steps);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool has_socket() const { return socket_.open(); }
  void set_timeout(double seconds);
  void close();
  // Sends one request (connecting first when needed) and reads the whole
  // reply, at most max_body + 1 bytes of body.
  RawReply exchange(const Request& request, const std::string& target, std::size_t max_body);

 private:
  void connect();
  void write(std::string_view bytes);
  std::size_t read(char* buffer, std::size_t n);

  std::string host_;
  int port_;
  std::shared_ptr<TlsContext> tls_;
  double timeout_;
  ConnectSteps steps_;
  Socket socket_;
  ssl_st* ssl_ = nullptr;
};

}  // namespace velmora::knowledge_transport
