#pragma once
// The feed's real transport: the shared HTTPS GET with the request's headers,
// time-out (each wait and the whole request) and read cap, redirects refused.
#include <chrono>
#include <string>
#include <vector>

#include "net/http_get.h"
#include "news/medical_news_feed.h"

namespace velmora::medical_news {

// Where and how long to wait. Empty in the program; tests route the
// service's host to a loopback server trusted through their own authority.
struct HttpsRouting {
  std::string ca_file;
  std::vector<std::string> connect_to;
  // Seconds in place of the request's own time-out for each wait; 0 keeps it.
  long timeout_seconds = 0;
  // In place of the request's own time-out as the whole request's deadline;
  // 0 keeps it.
  std::chrono::milliseconds deadline{0};
};

// The GET that one feed request becomes.
http_get::Request https_request(const FeedRequest& request, const HttpsRouting& routing = {});

// The body of a 2xx reply, at most request.limit + 1 bytes. A redirect is
// an OsError (the new address is never contacted), any other status outside
// 2xx an HttpError; connection failures and time-outs are http_get's.
Fetch https_fetch(HttpsRouting routing = {});

}  // namespace velmora::medical_news
