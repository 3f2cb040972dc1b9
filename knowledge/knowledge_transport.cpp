/*
 * Sends each request over a pooled or new connection to the origin fixed at construction. open()
 * checks the origin, hands over to the fallback when a proxy applies, and otherwise runs take,
 * exchange and release against one deadline. A connection is in the idle list only between
 * requests, so no two requests share one. idle_lock_ guards that list and context_lock_ the TLS
 * context; neither is held during an exchange.
 */
#include "knowledge/knowledge_transport.h"

#include <chrono>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "net/system_proxy.h"

namespace velmora::knowledge_transport {
namespace {

constexpr std::size_t kMaxBody = 1000000;

// Says whether a request may be sent a second time. Only /v1/terms qualifies, and only without a
// page or with page 0: {"page": 0} may be repeated, {"page": 2} may not.
bool retry_safe(const UrlParts& url, const Request& request) {
  if (url.path != "/v1/terms") return false;
  Json body = json::parse(
      request.body,
      {.maximum = request.body.size() + 1, .reject_duplicates = false, .detect_encoding = false});
  if (!body.is_object() || !body.contains("page")) return true;
  return json::number_equals(body["page"], 0);
}

[[noreturn]] void deadline() {
  throw TimeoutError("Search deadline exceeded");
}

}  // namespace

KeepAliveOpener::KeepAliveOpener(const std::string& url, std::shared_ptr<Opener> fallback,
                                 ConnectSteps steps)
    : origin_(split_url(url)), fallback_(std::move(fallback)), steps_(std::move(steps)) {
  port_ = origin_.port.value_or(origin_.scheme == "https" ? 443 : 80);
}

double KeepAliveOpener::now() const {
  if (clock_) return clock_();
  using namespace std::chrono;
  // The steady clock keeps deadlines and idle ages right when the system time is changed.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void KeepAliveOpener::set_clock_for_testing(std::function<double()> clock) {
  clock_ = std::move(clock);
}

std::size_t KeepAliveOpener::idle_count() const {
  std::lock_guard lock(idle_lock_);
  return idle_.size();
}

std::unique_ptr<Connection> KeepAliveOpener::new_connection(double timeout) {
  std::shared_ptr<TlsContext> tls;
  if (origin_.scheme == "https") {
    std::lock_guard lock(context_lock_);
    // Built on the first https connection and shared by the later ones; for plain http the pointer
    // stays null.
    if (!context_) context_ = std::make_shared<TlsContext>();
    tls = context_;
  }
  return std::make_unique<Connection>(origin_.host, port_, tls, timeout, steps_);
}

std::pair<std::unique_ptr<Connection>, bool> KeepAliveOpener::take(double timeout) {
  for (;;) {
    std::pair<double, std::unique_ptr<Connection>> entry;
    {
      std::lock_guard lock(idle_lock_);
      if (idle_.empty()) break;
      // Takes the connection released last, which has had the least time to go stale. One released
      // at 100.0 is reused at 124.9 but closed at 125.0, and the loop goes on to the next. The
      // flag returned tells open() whether the connection came from the pool.
      entry = std::move(idle_.back());
      idle_.pop_back();
    }
    if (now() - entry.first < IDLE_SECONDS && entry.second->has_socket()) {
      entry.second->set_timeout(timeout);
      return {std::move(entry.second), true};
    }
    entry.second->close();
  }
  return {new_connection(timeout), false};
}

void KeepAliveOpener::release(std::unique_ptr<Connection> connection) {
  double released = now();
  std::lock_guard lock(idle_lock_);
  if (idle_.size() >= IDLE_CAPACITY) return;  // the connection closes as it goes
  idle_.emplace_back(released, std::move(connection));
}

void KeepAliveOpener::close() {
  // Declared outside the locked block, so the connections are destroyed after the lock is released
  // and other threads need not wait for it.
  std::vector<std::pair<double, std::unique_ptr<Connection>>> drained;
  {
    std::lock_guard lock(idle_lock_);
    drained.swap(idle_);
  }
}

Response KeepAliveOpener::open(const Request& request, double timeout) {
  UrlParts url = split_url(request.url);
  // Ports are compared as written: an origin without a port matches only URLs without one, even if
  // the other names the default port.
  if (url.scheme != origin_.scheme || url.host != origin_.host || url.port != origin_.port ||
      !url.port_valid)
    throw TransportError("Search transport cannot change origin");
  if (net::proxy_applies(url.scheme, url.host)) return fallback_->open(request, timeout);
  bool safe = retry_safe(url, request);
  double end = now() + timeout;
  std::string target = url.path.empty() ? "/" : url.path;

  RawReply reply;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (end - now() <= 0) deadline();
    auto [connection, reused] = take(end - now());
    try {
      // Measured again because take() may have used up time closing stale connections.
      double remaining = end - now();
      if (remaining <= 0) deadline();
      connection->set_timeout(remaining);
      reply = connection->exchange(request, target, kMaxBody);
      if (reply.must_close)
        connection->close();
      else
        release(std::move(connection));
      break;
    } catch (const ConnectionDropped&) {
      connection->close();
      // A pooled connection may have been closed by the server while idle, so its loss earns one
      // retry if repeating is harmless. A drop on a new connection, or on the second attempt, goes
      // to the caller.
      if (attempt == 0 && reused && safe) continue;
      throw;
    }
  }
  // Checked after the connection was released or closed, so an error status does not cost a
  // reusable connection.
  if (reply.status < 200 || reply.status > 299)
    throw HttpStatusError(request.url, reply.status, reply.reason, reply.headers,
                          std::move(reply.body));
  return Response(reply.status, std::move(reply.headers), std::move(reply.body));
}

}  // namespace velmora::knowledge_transport
