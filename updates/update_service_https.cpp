// The update transport on the shared HTTPS GET: redirects are never followed
// here (open_with checks each target first). The body is pulled in pieces, so
// memory stays flat whatever the server sends.
#include <chrono>
#include <mutex>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "net/http_get.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

// One whole fetch, however slowly data keeps coming: the largest installer
// (1 GiB) at some 2.4 Mbit/s; the waits for data have their own time-out.
constexpr std::chrono::minutes kDeadline{60};

std::mutex settings_lock;
HttpsTestSettings& settings() {
  static HttpsTestSettings value;
  return value;
}

class Piecewise : public Response {
 public:
  explicit Piecewise(std::unique_ptr<http_get::Body> body) : body_(std::move(body)) {}
  std::string read(std::size_t n) override { return body_->read(n); }

 private:
  std::unique_ptr<http_get::Body> body_;
};

}  // namespace

Exchange https_exchange(const std::string& url) {
  HttpsTestSettings local;
  {
    std::lock_guard<std::mutex> hold(settings_lock);
    local = settings();
  }
  http_get::Request request;
  request.url = url;
  request.headers = {"User-Agent: Velmora-Updater/" + std::string(release_info::VERSION),
                     "Cache-Control: no-cache"};
  request.timeout_seconds = local.timeout_seconds;
  request.deadline = kDeadline;
  request.ca_file = local.ca_file;
  request.connect_to = local.connect_to;
  http_get::Reply reply = http_get::open(request);
  Exchange answer;
  answer.status = reply.status;
  answer.location = std::move(reply.location);
  answer.body = std::make_unique<Piecewise>(std::move(reply.body));
  return answer;
}

void set_https_for_testing(const HttpsTestSettings& value) {
  if (VELMORA_PACKAGED) throw RuntimeError("not in a packaged build");
  std::lock_guard<std::mutex> hold(settings_lock);
  settings() = value;
}

void reset_https_for_testing() {
  set_https_for_testing(HttpsTestSettings{});
}

}  // namespace velmora::update_service
