/*
 * Runs two loopback TLS servers and directs the update client's connections to them by host name.
 * Replies are stored by path in a map that the first server's handler reads, so a test can add or
 * replace one while the server runs. The constructor installs the transport settings for the whole
 * process and the destructor resets them, so only one ReleaseHost may be in use at a time.
 */
#include "tests/updates/release_host.h"

#include <vector>

#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace velmora::testing {

namespace {

// The foreign host is in the certificate too, so a client that wrongly went there would connect
// and be counted, not stopped by TLS.
std::vector<std::string> names() {
  std::vector<std::string> all(update_service::allowed_hosts().begin(),
                               update_service::allowed_hosts().end());
  all.push_back(ReleaseHost::FOREIGN);
  return all;
}

}  // namespace

std::string path_of(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

ReleaseHost::ReleaseHost(long timeout_seconds) : ca_(names()) {
  const LoopbackServer::Tls tls{ca_.server_cert(), ca_.server_key()};
  server_ = std::make_unique<LoopbackServer>(
      [mutex = mutex_, replies = replies_](const ServerRequest& request) {
        // The handler runs on the server's side while the test may be calling put, so both take
        // the same lock.
        std::lock_guard<std::mutex> hold(*mutex);
        const auto found = replies->find(request.target);
        if (found != replies->end()) return found->second;
        ServerReply missing;
        missing.status = 404;
        missing.reason = "Not Found";
        return missing;
      },
      tls, 64);
  foreign_ =
      std::make_unique<LoopbackServer>([](const ServerRequest&) { return ServerReply{}; }, tls);
  update_service::HttpsTestSettings settings;
  for (const std::string& host : update_service::allowed_hosts())
    settings.connect_to.push_back(host + ":443:127.0.0.1:" + std::to_string(server_->port()));
  settings.connect_to.push_back(std::string(FOREIGN) +
                                ":443:127.0.0.1:" + std::to_string(foreign_->port()));
  settings.ca_file = ca_.ca_file().string();
  settings.timeout_seconds = timeout_seconds;
  update_service::set_https_for_testing(settings);
}

ReleaseHost::~ReleaseHost() {
  update_service::reset_https_for_testing();
}

void ReleaseHost::put(const std::string& url, ServerReply reply) {
  std::lock_guard<std::mutex> hold(*mutex_);
  (*replies_)[path_of(url)] = std::move(reply);
}

void ReleaseHost::put(const std::string& url, std::string body) {
  ServerReply reply;
  reply.body = std::move(body);
  put(url, std::move(reply));
}

int ReleaseHost::hits(const std::string& url) const {
  int count = 0;
  // Compares through path_of, the same key that put uses, so the host in url makes no difference.
  for (const ServerRequest& request : server_->requests())
    count += request.target == path_of(url);
  return count;
}

}  // namespace velmora::testing
