#pragma once
// The keep-alive transport: pooled HTTP/1.1 connections to one fixed origin,
// one deadline per request, a 1,000,000-byte body cap, one narrow retry for a
// dropped pooled connection, and a hand-over to the fallback opener when a
// system proxy applies.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "knowledge/knowledge_connection.h"
#include "knowledge/knowledge_http.h"
#include "knowledge/url_parts.h"

namespace velmora::knowledge_transport {

class KeepAliveOpener : public Opener {
 public:
  static constexpr std::size_t IDLE_CAPACITY = 6;
  static constexpr double IDLE_SECONDS = 25.0;

  KeepAliveOpener(const std::string& url, std::shared_ptr<Opener> fallback,
                  ConnectSteps steps = system_connect_steps());
  Response open(const Request& request, double timeout) override;
  Response open(const Request& request) { return open(request, 3.0); }
  void close();

  // Test seams: the monotonic clock, and how many connections lie idle.
  void set_clock_for_testing(std::function<double()> clock);
  std::size_t idle_count() const;

 private:
  std::pair<std::unique_ptr<Connection>, bool> take(double timeout);
  void release(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> new_connection(double timeout);
  double now() const;

  UrlParts origin_;
  int port_;
  std::shared_ptr<Opener> fallback_;
  ConnectSteps steps_;
  mutable std::mutex idle_lock_;
  std::vector<std::pair<double, std::unique_ptr<Connection>>> idle_;
  std::mutex context_lock_;
  std::shared_ptr<TlsContext> context_;
  std::function<double()> clock_;
};

}  // namespace velmora::knowledge_transport
