/*
 * Plays the transport in memory: open logs each request and passes it to the current handler. The
 * log and handler share one mutex, and the query methods work on a copy of the log, so they can
 * run while requests arrive.
 */
#include "tests/support/fake_opener.h"

namespace velmora::testing {

using knowledge_transport::Request;
using knowledge_transport::Response;

FakeOpener::FakeOpener(Handler handler) : handler_(std::move(handler)) {}

std::shared_ptr<FakeOpener> FakeOpener::service(Service service) {
  // The lambda keeps its own copy of service. "register" is answered before the body is parsed and
  // never reaches service.
  return std::make_shared<FakeOpener>([service](const Request& request) {
    std::string route = route_of(request);
    if (route == "register") return envelope(Json{{"registered", true}});
    return envelope(service(route, json::parse(request.body)));
  });
}

void FakeOpener::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

Response FakeOpener::open(const Request& request, double /*timeout*/) {
  // The handler is copied and called outside the lock, so it may itself call requests() or
  // set_handler() without deadlock.
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(request);
    handler = handler_;
  }
  return handler(request);
}

std::vector<Request> FakeOpener::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> FakeOpener::routes() const {
  std::vector<std::string> out;
  for (const Request& r : requests())
    out.push_back(route_of(r));
  return out;
}

std::vector<Json> FakeOpener::payloads(const std::string& route) const {
  std::vector<Json> out;
  for (const Request& r : requests())
    if (route_of(r) == route) out.push_back(json::parse(r.body));
  return out;
}

std::size_t FakeOpener::count(const std::string& route) const {
  return payloads(route).size();
}

std::string FakeOpener::route_of(const Request& request) {
  // The last "/v1/" counts, and 4 is its length: ".../v1/register" gives "register". A URL without
  // it gives "".
  auto at = request.url.rfind("/v1/");
  return at == std::string::npos ? "" : request.url.substr(at + 4);
}

Response FakeOpener::reply(std::string body) {
  return Response(200, {}, std::move(body));
}

Response FakeOpener::envelope(const Json& data, const std::string& version) {
  Json body{{"ok", true}, {"data", data}};
  if (!version.empty()) body["version"] = version;
  return reply(body.dump());
}

void FakeOpener::status(int code, std::string body,
                        std::vector<std::pair<std::string, std::string>> headers) {
  knowledge_transport::Headers h;
  for (auto& [n, v] : headers)
    h.add(n, v);
  // Thrown, not returned, so a handler calls this in place of giving a Response.
  throw knowledge_transport::HttpStatusError("https://knowledge.test/", code, "Status", h,
                                             std::move(body));
}

}  // namespace velmora::testing
