// HTTPS through libcurl, one request at a time: redirects are never followed
// here (open_with checks each target first). The body is pulled in pieces, so
// memory stays flat whatever the server sends.
#include <curl/curl.h>

#include <mutex>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

// Above this much buffered data the transfer pauses until the reader catches up.
const std::size_t kPauseAt = 1048576;

std::mutex settings_lock;
HttpsTestSettings& settings() {
  static HttpsTestSettings value;
  return value;
}

void global_init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) throw OsError(curl_easy_strerror(code));
}

class CurlResponse : public Response {
 public:
  explicit CurlResponse(const std::string& url) {
    global_init();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    url_ = curl_url();
    if (!multi_ || !easy_ || !url_) throw OsError("out of memory");
    CURLUcode parsed = curl_url_set(url_, CURLUPART_URL, url.c_str(), 0);
    if (parsed != CURLUE_OK) throw ValueError(curl_url_strerror(parsed));
    HttpsTestSettings local;
    {
      std::lock_guard<std::mutex> hold(settings_lock);
      local = settings();
    }
    headers_ = curl_slist_append(
        headers_, ("User-Agent: Velmora-Updater/" + std::string(release_info::VERSION)).c_str());
    headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
    for (const std::string& entry : local.connect_to)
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
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The time-out bounds each wait (connecting, then any 20 s without data),
    // not the whole transfer.
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, local.timeout_seconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, local.timeout_seconds);
    if (!local.ca_file.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, local.ca_file.c_str());
    if (connect_to_) curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connect_to_);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::on_write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::on_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(multi_, easy_);
  }
  ~CurlResponse() override {
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (url_) curl_url_cleanup(url_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(connect_to_);
  }

  // Runs until the status line and headers are in; returns the status.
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
    auto* response = static_cast<CurlResponse*>(self);
    if (response->buffer_.size() >= kPauseAt) {
      response->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    response->buffer_.append(data, size * count);
    return size * count;
  }
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* response = static_cast<CurlResponse*>(self);
    std::string_view line(data, size * count);
    long status = 0;
    curl_easy_getinfo(response->easy_, CURLINFO_RESPONSE_CODE, &status);
    if ((line == "\r\n" || line == "\n") && status >= 200) response->headers_done_ = true;
    return size * count;
  }

  void pump() {
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) throw OsError(curl_multi_strerror(code));
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE) result_ = message->data.result;
      done_ = true;
      return;
    }
    if (!headers_done_ || buffer_.size() < kPauseAt)
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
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
  std::string buffer_;
  bool paused_ = false;
  bool headers_done_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace

Exchange https_exchange(const std::string& url) {
  auto response = std::make_unique<CurlResponse>(url);
  Exchange answer;
  answer.status = response->start();
  if (answer.status >= 300 && answer.status < 400) answer.location = response->location();
  answer.body = std::move(response);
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
