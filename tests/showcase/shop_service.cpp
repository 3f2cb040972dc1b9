/*
 * Publishes signed releases on a loopback TLS server and gives tests a transport that reaches it.
 * plain_release() and closed_release() build the releases, publish() stores their bytes in a State
 * guarded by a mutex, and the server's handler answers from it. An override comes first, then
 * current.json and the stored files; anything else gets 404. Request counts come from the server's
 * own log, read from the mark that forget() sets.
 */
#include "tests/showcase/shop_service.h"

#include <algorithm>

#include "foundation/secure_store.h"
#include "tests/showcase/catalog_fixture.h"
#include "tests/showcase/release_fixture.h"

namespace velmora::testing {
namespace {

constexpr std::string_view kPrefix = "/showcase/v1/";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

Release signed_release(Json payload, std::map<std::string, std::string> files) {
  Release release;
  // Signed before the payload is moved away in the next line.
  release.raw = sign_release(payload);
  release.payload = std::move(payload);
  release.files = std::move(files);
  return release;
}

}  // namespace

std::string header(const ServerRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers)
    if (lower(key) == lower(name)) return value;
  return {};
}

Release plain_release(int sequence, const std::vector<std::string>& photos) {
  Json catalog = real_catalog();
  std::map<std::string, std::string> files;
  // A photo with no product left to carry it is skipped, and products beyond the photos keep the
  // image they had.
  for (std::size_t i = 0; i < photos.size() && i < catalog["products"].size(); ++i) {
    const std::string name = "product-images/" + photos[i] + ".png";
    catalog["products"][i]["image"] = name;
    files[name] = "photo of " + photos[i];
  }
  // Serialized only after the image names are set, since the entry's digest and size must match
  // these bytes.
  files["product-showcase.json"] = json::dump_compact(catalog);
  Json entries = Json::object();
  for (const auto& [name, bytes] : files)
    entries[name] = entry_of(bytes);
  Json payload = open_payload(entries);
  payload["sequence"] = sequence;
  return signed_release(std::move(payload), std::move(files));
}

Release closed_release(int sequence) {
  Json payload = testing::closed_payload();
  payload["sequence"] = sequence;
  return signed_release(std::move(payload), {});
}

ShopService::ShopService() : ca_({HOST}) {
  // The handler owns a share of the state and does not touch the ShopService itself. The server
  // must exist before the transport, whose routing() reads its port.
  server_ = std::make_unique<LoopbackServer>(
      [state = state_](const ServerRequest& request) {
        // The hook is copied under the lock and run without it, so a hook that holds a request
        // back does not block publish() or the other calls that need the mutex.
        std::function<void(const ServerRequest&)> hook;
        {
          std::lock_guard<std::mutex> hold(state->mutex);
          hook = state->hook;
        }
        if (hook) hook(request);
        std::lock_guard<std::mutex> hold(state->mutex);
        ServerReply reply;
        const std::string path = request.target.starts_with(kPrefix)
                                     ? request.target.substr(kPrefix.size())
                                     : std::string();
        if (auto fixed = state->overrides.find(path); fixed != state->overrides.end())
          return fixed->second;
        if (path == "current.json" && !state->manifest.empty()) {
          const std::string tag = "\"" + secure_store::sha256_hex(state->manifest) + "\"";
          reply.headers.emplace_back("ETag", tag);
          if (header(request, "If-None-Match") == tag) {
            reply.status = 304;
            reply.reason = "Not Modified";
          } else {
            reply.body = state->manifest;
          }
          return reply;
        }
        if (path.starts_with("files/")) {
          if (auto found = state->files.find(path.substr(6)); found != state->files.end()) {
            reply.body = found->second;
            return reply;
          }
        }
        reply.status = 404;
        reply.reason = "Not Found";
        return reply;
      },
      LoopbackServer::Tls{ca_.server_cert(), ca_.server_key()}, 256);
  transport_ =
      std::make_unique<showcase_updates::Transport>(std::string("https://") + HOST, routing());
}

ShopService::~ShopService() {
  // Clears the hook so that later requests are not held back, then drops the server while the
  // state and certificates still exist.
  before_answer(nullptr);
  server_.reset();
}

showcase_updates::Transport::Routing ShopService::routing() const {
  return {ca_.ca_file().string(),
          {std::string(HOST) + ":443:127.0.0.1:" + std::to_string(server_->port())}};
}

void ShopService::publish(const Release& release) {
  // One lock covers manifest and files, so no request sees a new manifest without its files. Equal
  // bytes share one entry, as the digest is the key.
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->manifest = release.raw;
  for (const auto& [name, bytes] : release.files)
    state_->files[secure_store::sha256_hex(bytes)] = bytes;
}

void ShopService::put(const std::string& path, ServerReply reply) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->overrides[path] = std::move(reply);
}

void ShopService::clear_overrides() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->overrides.clear();
}

void ShopService::before_answer(std::function<void(const ServerRequest&)> hook) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->hook = std::move(hook);
}

std::vector<ServerRequest> ShopService::requests(std::string_view path) const {
  std::vector<ServerRequest> out;
  const std::vector<ServerRequest> all = server_->requests();
  for (std::size_t i = forgotten_; i < all.size(); ++i)
    if (all[i].target == std::string(kPrefix) + std::string(path)) out.push_back(all[i]);
  return out;
}

int ShopService::file_hits() const {
  int count = 0;
  const std::vector<ServerRequest> all = server_->requests();
  for (std::size_t i = forgotten_; i < all.size(); ++i)
    count += all[i].target.starts_with(std::string(kPrefix) + "files/");
  return count;
}

int ShopService::server_requests() const {
  return static_cast<int>(server_->requests().size() - forgotten_);
}

// The log itself stays; only the start moves. With 5 requests logged, forget() sets 5, and two
// more make server_requests() 7 - 5 = 2.
void ShopService::forget() {
  forgotten_ = server_->requests().size();
}

}  // namespace velmora::testing
