/*
 * Builds a client from a checked address and token, sends single requests and checks the envelope
 * of each reply. Requests go through request_raw, which also watches the data version: a new one
 * empties the cache and starts a new generation, which the call policy uses to decide what it may
 * keep. lock_ guards the version, cache and generation and is not held during network traffic.
 * Registration has its own lock, because it stays held across a request.
 */
#include "knowledge/knowledge_client.h"

#include <chrono>
#include <regex>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "foundation/text.h"
#include "knowledge/url_parts.h"

namespace velmora::knowledge_client {

constinit const std::string_view RETRY_MESSAGE =
    "검색 서버 연결을 다시 확인하고 있습니다. 잠시 후 다시 시도해 주세요.";

namespace {

using knowledge_transport::Request;

constexpr std::size_t kMaxBody = 16384;
// In bytes; request_raw reads one more than this, which tells a reply over the limit from one
// exactly at it.
constexpr std::size_t kMaxReply = 1000000;

// Cache expiry and pauses use this clock because changes to the system time do not move it; the
// wall clock serves only the times shown in messages.
double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool url_acceptable(std::string_view url, bool allow_loopback) {
  knowledge_transport::UrlParts p = knowledge_transport::split_url(url);
  bool loopback = allow_loopback && p.scheme == "http" && p.host == "127.0.0.1";
  return (p.scheme == "https" || loopback) && !p.host.empty() && p.port_valid && !p.username &&
         !p.password && p.query.empty() && p.fragment.empty() && (p.path.empty() || p.path == "/");
}

}  // namespace

bool token_acceptable(const Json& token) {
  // The whole text must match. The allowed characters include no space or line break, so the token
  // can stand in the Authorization header unchanged.
  static const std::regex pattern("(?:[a-f0-9]{32}\\.)?[A-Za-z0-9_-]{32,256}");
  return token.is_string() && std::regex_match(token.get_ref<const std::string&>(), pattern);
}

Client::Client(std::string_view url, const Json& token) : Client(url, token, Options{}) {}

Client::Client(std::string_view url, const Json& token, Options options)
    : automatic_(options.automatic),
      retry_message_(RETRY_MESSAGE),
      monotonic_(steady_seconds),
      wall_(wall_seconds) {
  if (!url_acceptable(url, options.allow_loopback))
    throw KnowledgeError("검색 서버는 인증된 HTTPS 주소여야 합니다.");
  if (!token_acceptable(token)) throw KnowledgeError("서버 접속 정보를 확인하지 못했습니다.");
  url_ = std::string(url);
  // request_raw appends "/v1/", so a slash left here would be doubled.
  while (!url_.empty() && url_.back() == '/')
    url_.pop_back();
  token_ = token.get<std::string>();
  opener_ = options.opener ? options.opener : default_opener(url_);
}

std::string Client::version() const {
  std::lock_guard lock(lock_);
  return version_;
}

void Client::set_clocks_for_testing(std::function<double()> monotonic,
                                    std::function<double()> wall) {
  std::lock_guard lock(lock_);
  monotonic_ = std::move(monotonic);
  wall_ = std::move(wall);
}

Json Client::request(std::string_view route, const Json& payload) {
  return request_raw(route, payload).first;
}

std::pair<Json, std::uint64_t> Client::request_raw(std::string_view route, const Json& payload) {
  Request request;
  request.body = json::dump(payload, {.item_separator = ",", .key_separator = ":"});
  if (request.body.size() > kMaxBody) throw KnowledgeError("검색 요청이 너무 큽니다.");
  request.url = url_ + "/v1/" + std::string(route);
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"User-Agent", "Velmora/" + std::string(release_info::VERSION)},
                     {"Authorization", "Bearer " + token_}};
  std::string raw = opener_->open(request, 3.0).read(kMaxReply + 1);
  if (raw.size() > kMaxReply) throw KnowledgeError("서버 응답 크기를 초과했습니다.");
  json::ReadOptions options;
  options.maximum = kMaxReply;
  options.reject_duplicates = false;
  Json reply = json::parse(raw, options);
  // ok must be the JSON value true; 1 or "true" counts as a failure.
  if (!reply.is_object() || !reply.contains("ok") || reply["ok"] != Json(true) ||
      !reply.contains("data"))
    throw KnowledgeError("검색 서버가 요청을 처리하지 못했습니다.");
  Json version = reply.contains("version") ? reply["version"] : Json("");
  if (!version.is_string() || text::length(version.get_ref<const std::string&>()) > 80)
    throw KnowledgeError("서버 자료 버전을 확인하지 못했습니다.");
  std::lock_guard lock(lock_);
  const std::string& v = version.get_ref<const std::string&>();
  std::uint64_t changed = 0;
  // The first version received also counts as a change, since version_ starts empty. The
  // generation is then at least 1, which leaves 0 free to mean no change.
  if (!v.empty() && v != version_) {
    clear_cache_locked();
    version_ = v;
    changed = generation_;
  }
  return {std::move(reply["data"]), changed};
}

void Client::register_token() {
  if (!automatic_ || registered_) return;
  std::unique_lock guard(register_lock_, std::chrono::seconds(3));
  if (!guard.owns_lock())
    throw KnowledgeError("서버 접속을 준비하고 있습니다. 잠시 후 다시 시도해 주세요.");
  // Looked at again under the lock, because another thread may have registered while this one
  // waited.
  if (registered_) return;
  // Uses request and not call: call refuses this route and would itself come back here.
  Json data = request("register", Json::object());
  if (!data.is_object() || !data.contains("registered") || data["registered"] != Json(true))
    throw KnowledgeError("서버 접속을 준비하지 못했습니다.");
  registered_ = true;
}

// The caller holds lock_. The higher generation tells a call() still waiting for its reply that
// the cache was emptied meanwhile.
void Client::clear_cache_locked() {
  lru_.clear();
  cache_.clear();
  ++generation_;
}

}  // namespace velmora::knowledge_client
