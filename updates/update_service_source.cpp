// The guarded opener: which addresses may be fetched, redirects checked before
// they are followed, and the check of the program's update manifest.
#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

// Fetches update data over HTTPS from a fixed set of hosts. open_with checks the address, calls
// the transport for one exchange, and on a redirect resolves and checks the new address before
// going round again; check uses it to read the manifest and hands the bytes to parse_manifest. The
// transport must return redirects instead of following them, or their targets would go unchecked.
const char* const kRefused = "업데이트 다운로드 주소가 허용되지 않습니다.";
const int kMaxRedirects = 10;

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// One part of a parsed address; empty when absent.
std::string part(CURLU* url, CURLUPart which) {
  // libcurl allocates the text, so it is copied and then released with curl_free. A part that
  // cannot be read also comes back empty.
  char* value = nullptr;
  if (curl_url_get(url, which, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Url parse(const std::string& url, CURLU* base = nullptr) {
  Url handle(base ? curl_url_dup(base) : curl_url());
  if (!handle) throw OsError("out of memory");
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) throw ValueError(curl_url_strerror(code));
  return handle;
}

std::string host_of(const std::string& url) {
  return lower(part(parse(url).get(), CURLUPART_HOST));
}

bool redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::filesystem::path update_dir() {
  return app_paths::config() / "updates";
}

std::string release_base() {
  std::string host = VELMORA_RELEASE_HOST;  // "https://<host>/"
  return host + std::string(release_info::RELEASE_REPOSITORY);
}

const std::array<std::string, 3>& allowed_hosts() {
  // The first setting is a full address and needs parsing for its host; the other two are bare
  // host names.
  static const std::array<std::string, 3> hosts{host_of(VELMORA_RELEASE_HOST),
                                                lower(VELMORA_DOWNLOAD_HOST_1),
                                                lower(VELMORA_DOWNLOAD_HOST_2)};
  return hosts;
}

void trusted_url(const std::string& url) {
  // The parser that checks is the one libcurl fetches with, so no address can
  // pass here and reach another host there.
  Url parsed = parse(url);
  if (lower(part(parsed.get(), CURLUPART_SCHEME)) != "https") throw ValueError(kRefused);
  const auto& hosts = allowed_hosts();
  // Whole host names must match, so a subdomain of an allowed host is refused.
  if (std::find(hosts.begin(), hosts.end(), lower(part(parsed.get(), CURLUPART_HOST))) ==
      hosts.end())
    throw ValueError(kRefused);
  if (!part(parsed.get(), CURLUPART_USER).empty()) throw ValueError(kRefused);
  if (!part(parsed.get(), CURLUPART_PASSWORD).empty()) throw ValueError(kRefused);
  // No default is filled in: the part is empty unless the address names a port, and an explicit
  // 443 passes.
  std::string port = part(parsed.get(), CURLUPART_PORT);
  if (!port.empty() && port != "443") throw ValueError(kRefused);
}

std::unique_ptr<Response> open_with(const std::string& url, const Transport& transport) {
  std::string target = url;
  trusted_url(target);
  for (int hop = 0;; ++hop) {
    Exchange answer = transport(target);
    if (redirect_status(answer.status) && !answer.location.empty()) {
      // hop starts at 0, so ten redirects are followed and the eleventh throws.
      if (hop >= kMaxRedirects)
        throw HttpError("HTTP Error " + std::to_string(answer.status) + ": too many redirects",
                        answer.status);
      // A relative location belongs to the address that sent it, which after the first hop is no
      // longer url.
      Url base = parse(target);
      target = part(parse(answer.location, base.get()).get(), CURLUPART_URL);
      trusted_url(target);  // before the new target is contacted
      continue;
    }
    // A redirect status without a location ends here as an error too.
    if (answer.status < 200 || answer.status > 299)
      throw HttpError("HTTP Error " + std::to_string(answer.status), answer.status);
    return std::move(answer.body);
  }
}

std::unique_ptr<Response> open_update(const std::string& url) {
  return open_with(url, https_exchange);
}

std::pair<std::optional<Json>, std::string> check(const Opener& opener) {
  std::unique_ptr<Response> response = opener ? opener(std::string(release_info::UPDATE_URL))
                                              : open_update(std::string(release_info::UPDATE_URL));
  std::string raw;
  // One byte more than the largest manifest lets parse_manifest refuse it.
  while (raw.size() < MAX_MANIFEST + 1) {
    std::string piece = response->read(MAX_MANIFEST + 1 - raw.size());
    if (piece.empty()) break;
    raw += piece;
  }
  // The response is released before the parse, which needs only the collected bytes.
  response.reset();
  return {parse_manifest(raw), raw};
}

bool packaged() {
  return VELMORA_PACKAGED;
}

}  // namespace velmora::update_service
