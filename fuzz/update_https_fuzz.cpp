// The update transport over real TLS: the reply bytes of a loopback server
// reach libcurl's response parsing, our header callback, the redirect Location
// and the guard that checks every target before it is contacted. Replies are
// separated by a line "##"; the server's n-th connection gets the n-th (the
// last one repeats). Every host name reaches the loopback server, which notes
// the name each connection asks for: only the allowed release hosts may ever
// be contacted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "fuzz/fuzz_loopback.h"
#include "tests/support/test_ca.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace {

using namespace velmora;

class Server {
 public:
  explicit Server(const testing::TestCa& ca) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate_chain_file(context_, ca.server_cert().c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, ca.server_key().c_str(), SSL_FILETYPE_PEM) != 1)
      std::abort();
    SSL_CTX_set_tlsext_servername_callback(context_, &Server::on_name);
    SSL_CTX_set_tlsext_servername_arg(context_, this);
    listener_ = fuzzing::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }

  int port() const { return port_; }

  // The replies of the next request chain; forgets the names asked for.
  void expect(std::vector<std::string> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    next_ = 0;
    names_.clear();
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  static int on_name(SSL* ssl, int*, void* self) {
    auto* server = static_cast<Server*>(self);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    std::lock_guard lock(server->mutex_);
    server->names_.push_back(name ? name : "");
    return SSL_TLSEXT_ERR_OK;
  }

  void serve() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;  // the reply and the closing alert go out at once
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      timeval wait{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) answer(ssl);
      SSL_free(ssl);
      ::close(fd);
    }
  }

  void answer(SSL* ssl) {
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return;
      request.append(chunk, static_cast<std::size_t>(n));
    }
    std::string reply;
    {
      std::lock_guard lock(mutex_);
      if (replies_.empty()) return;
      reply = replies_[std::min(next_++, replies_.size() - 1)];
    }
    for (std::size_t sent = 0; sent < reply.size();) {
      int n = SSL_write(ssl, reply.data() + sent, static_cast<int>(reply.size() - sent));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    SSL_shutdown(ssl);
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
  std::vector<std::string> names_;
  std::thread thread_;  // serves until the process ends
};

Server& server() {
  // The authority's files go with the process; the server thread runs until then.
  static const testing::TestCa ca(
      {update_service::allowed_hosts().begin(), update_service::allowed_hosts().end()});
  static Server* instance = [] {
    auto* made = new Server(ca);
    update_service::HttpsTestSettings settings;
    settings.connect_to.push_back("::127.0.0.1:" + std::to_string(made->port()));
    settings.ca_file = ca.ca_file().string();
    settings.timeout_seconds = 3;
    update_service::set_https_for_testing(settings);
    return made;
  }();
  return *instance;
}

std::vector<std::string> replies(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t mark = text.find("\n##\n", start);
    out.emplace_back(text.substr(start, mark == std::string_view::npos ? mark : mark - start));
    if (mark == std::string_view::npos) return out;
    start = mark + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Server& loopback = server();
  loopback.expect(replies(std::string_view(reinterpret_cast<const char*>(data), size)));
  try {
    auto body = update_service::open_update("https://" + update_service::allowed_hosts()[0] +
                                            "/velmora/update.json");
    std::size_t total = 0;
    for (std::string piece; !(piece = body->read(4096)).empty() && total < (1 << 20);)
      total += piece.size();
  } catch (const ValueError&) {
  } catch (const OsError&) {
  }
  const auto& allowed = update_service::allowed_hosts();
  for (std::string name : loopback.names()) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) __builtin_trap();
  }
  return 0;
}
