#pragma once
// A scriptable stand-in for the knowledge transport: answers each request
// through a handler and keeps a log of what was sent.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "knowledge/knowledge_http.h"

namespace velmora::testing {

class FakeOpener : public knowledge_transport::Opener {
 public:
  using Handler = std::function<knowledge_transport::Response(const knowledge_transport::Request&)>;
  // Route name and parsed payload of a request, for data-level handlers.
  using Service = std::function<Json(const std::string& route, const Json& payload)>;

  explicit FakeOpener(Handler handler = {});
  // Answers "register" with {"registered": true} and every other route with
  // the envelope {"ok": true, "data": service(...)}.
  static std::shared_ptr<FakeOpener> service(Service service);

  void set_handler(Handler handler);
  knowledge_transport::Response open(const knowledge_transport::Request& request,
                                     double timeout) override;

  std::vector<knowledge_transport::Request> requests() const;
  // Routes of the requests so far, "register" included.
  std::vector<std::string> routes() const;
  // Payloads of the requests on one route, in order.
  std::vector<Json> payloads(const std::string& route) const;
  std::size_t count(const std::string& route) const;

  static std::string route_of(const knowledge_transport::Request& request);
  static knowledge_transport::Response reply(std::string body);
  static knowledge_transport::Response envelope(const Json& data, const std::string& version = "");
  [[noreturn]] static void status(int code, std::string body = "",
                                  std::vector<std::pair<std::string, std::string>> headers = {});

 private:
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<knowledge_transport::Request> log_;
};

}  // namespace velmora::testing
