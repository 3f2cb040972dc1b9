/*
 * Sends one request through libcurl on a handle made for that call. open() sets the options, and
 * while curl_easy_perform() runs, the callbacks fill a Sink with body, headers and reason and
 * watch for too much data and for stop requests. Afterwards the outcome is sorted in order: stop,
 * size, time-out, other transport failures, then the HTTP status, where only 2xx returns a
 * Response.
 */
#include "knowledge/knowledge_fallback.h"

#include <curl/curl.h>

#include <memory>

#include "foundation/workers.h"
#include "knowledge/url_parts.h"
#include "net/system_proxy.h"

namespace velmora::knowledge_transport {

const char* const REDIRECT_MESSAGE = "검색 서버 주소가 변경되었습니다. 운영자에게 알려 주세요.";

namespace {

constexpr std::size_t kMaxBody = 1000000;

struct Sink {
  std::string body;
  Headers headers;
  std::string reason;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // A body of exactly 1000000 bytes passes. With 990000 held, a chunk of 16000 is refused whole;
  // libcurl then reports only a write error, so the flag keeps the real cause.
  if (sink->body.size() + n > kMaxBody) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, n);
  return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    sink->headers = Headers();  // a new reply (after 100 Continue, say)
    // "HTTP/1.1 404 Not Found" gives "Not Found"; a status line without a reason gives an empty
    // one.
    auto first = line.find(' ');
    auto second = first == line.npos ? line.npos : line.find(' ', first + 1);
    sink->reason = second == line.npos ? "" : std::string(line.substr(second + 1));
  } else if (auto colon = line.find(':'); colon != line.npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    sink->headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

// libcurl asks between its steps, a name lookup included, so a stop request
// ends the call without waiting out its budget.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return workers::stop_requested() ? 1 : 0;
}

void init_once() {
  // Runs once even when threads arrive together; the result is kept, so after a failure each
  // open() throws.
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!done) throw TransportError("Search transport unavailable");
}

}  // namespace

Response CurlOpener::open(const Request& request, double timeout) {
  init_once();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw TransportError("Search transport unavailable");
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers)
    list = curl_slist_append(list, (name + ": " + value).c_str());
  // A name without a value removes the header; with it, libcurl could hold back a larger body to
  // wait for 100 Continue.
  list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(list, curl_slist_free_all);
  Sink sink;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // An empty POST comes here too, so that it sends a length of 0. libcurl does not copy the body,
  // so request must stay unchanged until the transfer ends.
  if (request.method == "POST" || !request.body.empty()) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // The proxy the transport decided on, so that libcurl's own reading of the
  // environment cannot disagree with it ("" goes direct).
  const UrlParts url = split_url(request.url);
  const std::string proxy = net::system_proxy(url.scheme, url.host);
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  // An empty list overrides the no_proxy variable, which could otherwise send the request past the
  // chosen proxy.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  // A redirect comes back as its 3xx status and ends in REDIRECT_MESSAGE below.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this libcurl may use signals for time-outs, which do not mix with threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // The deadline holds while the proxy's name is looked up: a lookup still
  // running then is left to finish on its own thread.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  // libcurl takes 0 as no limit, so the least is 1 ms: 0.0004 s gives 1, 2.5 s gives 2500.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(std::max(1.0, timeout * 1000)));
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  // Ends the call early when the server announces a larger body; on_body() covers one without a
  // stated length.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBody));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  CURLcode rc = curl_easy_perform(h);
  // Comes first so that a stop is reported as such and not as a failed request.
  if (rc == CURLE_ABORTED_BY_CALLBACK) workers::throw_if_stopped();
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    throw TransportError("Search response exceeds size limit");
  if (rc == CURLE_OPERATION_TIMEDOUT) throw TimeoutError("Search deadline exceeded");
  if (rc != CURLE_OK)
    throw TransportError(std::string("Search request failed: ") + curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 300 && status < 400) throw KnowledgeError(REDIRECT_MESSAGE);
  if (status < 200 || status > 299)
    throw HttpStatusError(request.url, int(status), sink.reason, sink.headers, sink.body);
  return Response(int(status), std::move(sink.headers), std::move(sink.body));
}

}  // namespace velmora::knowledge_transport
