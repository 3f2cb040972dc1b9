// The showcase service's two requests over the shared HTTPS GET: a fixed base
// address, a fixed set of paths, every body capped, redirects refused.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_settings.h"
#include "net/http_get.h"
#include "showcase/product_showcase_fields.h"
#include "showcase/showcase_updates_sync.h"

namespace velmora::showcase_updates {
namespace {

const char* const kBase = "쇼핑몰 서버는 지정된 HTTPS 주소여야 합니다.";

// Lets the unique_ptr in accepted_host release the curl handle on every way out, the early returns
// included.
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One part of a parsed address; nothing when absent.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* value = nullptr;
  // curl reports an absent part as an error code, so absent and unreadable both end as nothing. On
  // success the text is curl's own allocation, hence the copy and then curl_free.
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

// The lower-case host of an acceptable base address, else nothing.
std::optional<std::string> accepted_host(std::string_view base) {
  if (!base.starts_with("https://")) return std::nullopt;
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) throw OsError("out of memory");
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::optional<std::string> host = part(url.get(), CURLUPART_HOST);
  if (!host) return std::nullopt;
  std::transform(host->begin(), host->end(), host->begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::optional<std::string> port = part(url.get(), CURLUPART_PORT);
  const std::optional<std::string> path = part(url.get(), CURLUPART_PATH);
  if (!product_showcase::host_name(Json(*host)) || part(url.get(), CURLUPART_USER) ||
      part(url.get(), CURLUPART_PASSWORD) || (port && *port != "443") ||
      (path && *path != "/" && !path->empty()) || part(url.get(), CURLUPART_QUERY) ||
      part(url.get(), CURLUPART_FRAGMENT))
    return std::nullopt;
  return host;
}

// True for empty text as well; service_path checks the length first.
bool lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A file path is exactly 6 + 64 = 70 characters, so no "..", further slash or query can get into
// the URL that get() builds.
bool service_path(std::string_view path) {
  constexpr std::string_view files = "files/";
  if (path == "current.json") return true;
  return path.starts_with(files) && path.size() == files.size() + 64 &&
         lower_hex(path.substr(files.size()));
}

bool redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Guards default_routing, which the setter writes and the Transport constructor copies.
std::mutex routing_lock;
std::optional<Transport::Routing> default_routing;

}  // namespace

void set_default_routing_for_testing(std::optional<Transport::Routing> routing) {
  std::lock_guard guard(routing_lock);
  default_routing = std::move(routing);
}

// A missing or non-text "url" gives an empty string, which the Transport constructor then refuses
// with ValueError.
std::string service_url() {
  const Json settings = knowledge_client::settings();
  const auto url = settings.find("url");
  return url != settings.end() && url->is_string() ? url->get<std::string>() : std::string();
}

Transport::Transport(std::string_view base, Routing routing) : routing_(std::move(routing)) {
  // The default counts only when both fields are empty; one field set by the caller keeps the
  // caller's routing whole. The copy is taken once, so a later default does not change a Transport
  // already built.
  if (routing_.ca_file.empty() && routing_.connect_to.empty()) {
    std::lock_guard guard(routing_lock);
    if (default_routing) routing_ = *default_routing;
  }
  const std::optional<std::string> host = accepted_host(base);
  if (!host) throw ValueError(kBase);
  // Built from the checked parts, so "https://h/" and "https://h:443" agree.
  base_ = "https://" + *host + std::string(PREFIX);
}

std::optional<std::string> Transport::get(std::string_view path, std::size_t maximum,
                                          std::string_view etag) const {
  if (!service_path(path)) throw ValueError("쇼핑몰 요청 경로를 확인해 주세요.");
  http_get::Request request;
  request.url = base_ + std::string(path);
  request.headers = {"User-Agent: " + std::string(USER_AGENT), "Accept: application/octet-stream"};
  if (!etag.empty()) request.headers.push_back("If-None-Match: " + std::string(etag));
  request.timeout_seconds = TIMEOUT_SECONDS;
  request.deadline = DEADLINE;
  request.ca_file = routing_.ca_file;
  request.connect_to = routing_.connect_to;

  http_get::Whole reply = http_get::get(request, maximum);
  // A 304 means "unchanged" only if a tag was sent. Without one it is no redirect either and ends
  // as HttpError below, as does a redirect without a location.
  if (reply.status == 304 && !etag.empty()) return std::nullopt;
  // The new address is never contacted.
  if (redirect(reply.status) && !reply.location.empty())
    throw ValueError("쇼핑몰 서버 주소가 변경되었습니다.");
  if (reply.status < 200 || reply.status > 299)
    throw HttpError("HTTP Error " + std::to_string(reply.status), reply.status);
  if (reply.body.size() > maximum) throw ValueError("쇼핑몰 다운로드가 허용 크기를 넘었습니다.");
  return std::move(reply.body);
}

}  // namespace velmora::showcase_updates
