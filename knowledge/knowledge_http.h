#pragma once
// What the knowledge client needs of an HTTP opener: one request in, one
// complete reply out, failures as kinds of OsError.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"

namespace velmora::knowledge_transport {

// Reply headers: lookup ignores case; repeated names keep their order.
class Headers {
 public:
  void add(std::string name, std::string value);
  // The first value under name, if any.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

struct Request {
  std::string url;  // absolute
  std::string method = "POST";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// A complete reply body (status 200 to 299) read from its start.
class Response {
 public:
  Response(int status, Headers headers, std::string body);
  int status() const { return status_; }
  const Headers& headers() const { return headers_; }
  // Up to n bytes from the current position; everything left without n.
  std::string read(std::optional<std::size_t> n = std::nullopt);

 private:
  int status_;
  Headers headers_;
  std::string body_;
  std::size_t position_ = 0;
};

// Transport failures carry an English reason that never reaches the user.
class TransportError : public OsError {
 public:
  using OsError::OsError;
  const char* kind() const noexcept override { return "URLError"; }
};

// A complete reply whose status lies outside 200 to 299.
class HttpStatusError : public HttpError {
 public:
  HttpStatusError(std::string url, int code, std::string reason, Headers headers, std::string body);
  int code() const { return status(); }
  const std::string& url() const { return url_; }
  const std::string& reason() const { return reason_; }
  const Headers& headers() const { return headers_; }
  // The reply body, readable after the connection is gone.
  const std::string& body() const { return body_; }

 private:
  std::string url_;
  std::string reason_;
  Headers headers_;
  std::string body_;
};

// Anything that carries a request: the keep-alive transport, the proxy
// fallback, a test double.
class Opener {
 public:
  virtual ~Opener() = default;
  // Throws TimeoutError, TransportError, HttpStatusError or another OsError.
  virtual Response open(const Request& request, double timeout) = 0;
};

}  // namespace velmora::knowledge_transport
