// libcurl's multi interface drives one easy handle, so the caller pulls the
// body at its own pace: the transfer pauses while a megabyte (or the read
// asked for, when more) waits unread.
#include "net/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stop_token>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/workers.h"
#include "net/system_proxy.h"

namespace velmora::http_get {
namespace {

using Clock = std::chrono::steady_clock;

// Above this much buffered data the transfer pauses until the reader catches up.
const std::size_t kPauseAt = 1048576;
// The longest single wait for the network: the deadline and the stop
// request are looked at in between.
constexpr std::chrono::milliseconds kLongestWait{1000};

std::atomic<std::uint64_t> turns{0};

// Wakes a wait for the network from the thread that asks to stop.
struct Wake {
  CURLM* multi;
  void operator()() const noexcept { curl_multi_wakeup(multi); }
};

// The host as the proxy rules compare it: an IPv6 literal without brackets.
std::string host_of(CURLU* url) {
  char* part = nullptr;
  if (curl_url_get(url, CURLUPART_HOST, &part, 0) != CURLUE_OK || !part) return "";
  std::string host(part);
  curl_free(part);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return host;
}

void global_init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) throw OsError(curl_easy_strerror(code));
}

class CurlBody : public Body {
 public:
  explicit CurlBody(const Request& request) : deadline_(Clock::now() + request.deadline) {
    global_init();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    url_ = curl_url();
    if (!multi_ || !easy_ || !url_) throw OsError("out of memory");
    CURLUcode parsed = curl_url_set(url_, CURLUPART_URL, request.url.c_str(), 0);
    if (parsed != CURLUE_OK) throw ValueError(curl_url_strerror(parsed));
    for (const std::string& line : request.headers)
      headers_ = curl_slist_append(headers_, line.c_str());
    for (const std::string& entry : request.connect_to)
      connect_to_ = curl_slist_append(connect_to_, entry.c_str());
    curl_easy_setopt(easy_, CURLOPT_CURLU, url_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the transfer ends (its deadline or a
    // stop request) is left to finish on its own thread instead of waited for.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, request.timeout_seconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, request.timeout_seconds);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, request.deadline.count())));
    // The decision the knowledge transport makes, so both go the same way;
    // an empty text keeps libcurl from reading the environment on its own.
    proxy_ = net::system_proxy("https", host_of(url_));
    curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
    if (!request.ca_file.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, request.ca_file.c_str());
    if (connect_to_) curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connect_to_);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlBody::on_write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlBody::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(multi_, easy_);
    if (std::stop_token stop = workers::current_stop(); stop.stop_possible())
      on_stop_.emplace(std::move(stop), Wake{multi_});
  }
  ~CurlBody() override {
    on_stop_.reset();  // before the handle it wakes goes
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (url_) curl_url_cleanup(url_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(connect_to_);
  }
  CurlBody(const CurlBody&) = delete;
  CurlBody& operator=(const CurlBody&) = delete;

  // Runs until the final status line and headers are in; returns the status.
  int start() {
    while (!headers_done_ && !done_)
      pump();
    if (done_) fail_if_error();
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
  }
  std::string location() {
    char* target = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &target);
    return target ? std::string(target) : std::string();
  }

  std::string read(std::size_t n) override {
    wanted_ = n;
    while (buffer_.size() < n && !done_)
      pump();
    if (buffer_.empty()) fail_if_error();
    std::size_t take = std::min(n, buffer_.size());
    std::string piece = buffer_.substr(0, take);
    buffer_.erase(0, take);
    return piece;
  }

 private:
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* body = static_cast<CurlBody*>(self);
    if (body->buffer_.size() >= std::max(kPauseAt, body->wanted_)) {
      body->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    body->buffer_.append(data, size * count);
    return size * count;
  }
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* body = static_cast<CurlBody*>(self);
    std::string_view line(data, size * count);
    long status = 0;
    curl_easy_getinfo(body->easy_, CURLINFO_RESPONSE_CODE, &status);
    // The blank line after an interim (1xx) answer is not the end.
    if ((line == "\r\n" || line == "\n") && status >= 200) body->headers_done_ = true;
    return size * count;
  }

  // Runs libcurl once, then waits for the network unless the headers are in
  // and the buffer already holds what the reader wants.
  void pump() {
    turns.fetch_add(1, std::memory_order_relaxed);
    workers::throw_if_stopped();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) throw TimeoutError("the transfer's deadline has passed");
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) throw OsError(curl_multi_strerror(code));
    if (running == 0) {
      int left_messages = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left_messages))
        if (message->msg == CURLMSG_DONE) result_ = message->data.result;
      done_ = true;
      return;
    }
    if (headers_done_ && buffer_.size() >= wanted_) return;
    // Not paused here: the transfer pauses only once the buffer holds more
    // than the read wants, so this wait ends when data comes.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min(left, kLongestWait).count()),
                    nullptr);
  }

  void fail_if_error() {
    if (result_ == CURLE_OK) return;
    std::string message = error_[0] ? std::string(error_) : curl_easy_strerror(result_);
    if (result_ == CURLE_OPERATION_TIMEDOUT) throw TimeoutError(message);
    throw OsError(message);
  }

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  CURLU* url_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* connect_to_ = nullptr;
  char error_[CURL_ERROR_SIZE] = {};
  std::string proxy_;
  Clock::time_point deadline_;
  std::optional<std::stop_callback<Wake>> on_stop_;
  std::string buffer_;
  // What the current read wants: the transfer pauses only above it.
  std::size_t wanted_ = 0;
  bool paused_ = false;
  bool headers_done_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

Reply open(const Request& request) {
  auto body = std::make_unique<CurlBody>(request);
  Reply reply;
  reply.status = body->start();
  if (reply.status >= 300 && reply.status < 400) reply.location = body->location();
  reply.body = std::move(body);
  return reply;
}

Whole get(const Request& request, std::size_t maximum) {
  Reply reply = open(request);
  Whole whole{reply.status, std::move(reply.location), {}};
  if (reply.status < 200 || reply.status > 299) return whole;
  // One byte past the cap tells a body that is too long from one that fits.
  const std::size_t limit = maximum == SIZE_MAX ? maximum : maximum + 1;
  while (whole.body.size() < limit) {
    std::string piece = reply.body->read(std::min<std::size_t>(limit - whole.body.size(), 65536));
    if (piece.empty()) break;
    whole.body += piece;
  }
  return whole;
}

std::uint64_t turns_for_testing() {
  return turns.load();
}

}  // namespace velmora::http_get
