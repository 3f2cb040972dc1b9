/*
 * Turns a feed request into a call of the shared HTTPS client and its reply into a body or an
 * error. feed catches these errors and falls back to its cache.
 */
#include "news/medical_news_https.h"

#include <algorithm>
#include <cmath>

#include "foundation/errors.h"

namespace velmora::medical_news {

http_get::Request https_request(const FeedRequest& request, const HttpsRouting& routing) {
  http_get::Request get;
  get.url = request.url;
  for (const auto& [name, value] : request.headers)
    get.headers.push_back(name + ": " + value);
  // The client takes whole seconds, so fractions round up: 8.2 becomes 9, and 0 becomes 1.
  get.timeout_seconds = routing.timeout_seconds > 0
                            ? routing.timeout_seconds
                            : std::max(1L, static_cast<long>(std::ceil(request.timeout)));
  get.deadline = routing.deadline.count() > 0
                     ? routing.deadline
                     : std::chrono::milliseconds(std::max(1L, std::lround(request.timeout * 1000)));
  get.ca_file = routing.ca_file;
  get.connect_to = routing.connect_to;
  return get;
}

Fetch https_fetch(HttpsRouting routing) {
  // The routing is kept by value, so the returned function may outlive the caller's copy.
  return [routing = std::move(routing)](const FeedRequest& request) {
    http_get::Whole reply = http_get::get(https_request(request, routing), request.limit);
    if (reply.status >= 300 && reply.status < 400)
      throw OsError("redirect refused (HTTP " + std::to_string(reply.status) + ")");
    if (reply.status < 200 || reply.status > 299)
      throw HttpError("HTTP Error " + std::to_string(reply.status), reply.status);
    return std::move(reply.body);
  };
}

}  // namespace velmora::medical_news
