// The knowledge service's proxy-following opener (libcurl): the reply bytes of
// a loopback server reach libcurl's response parsing and our header callback,
// which keeps the reason phrase and the header lines of the last reply. A
// reply is a complete body within the cap, a status failure that carries its
// headers and body, or a refused redirect; nothing else leaves the opener.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/errors.h"
#include "fuzz/fuzz_loopback.h"
#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_fallback.h"

namespace {

using namespace velmora;
namespace kt = knowledge_transport;

// Plain HTTP on 127.0.0.1: reads one request head, answers with the input and
// closes.
class Server {
 public:
  Server() {
    listener_ = fuzzing::listen_on_loopback(port_);
    std::thread([this] { serve(); }).detach();
  }
  int port() const { return port_; }
  void answer_with(std::string_view reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::string(reply);
  }

 private:
  void serve() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      timeval wait{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      std::string request;
      char chunk[4096];
      bool complete = false;
      while (!complete && request.size() < 65536) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<std::size_t>(n));
        std::size_t head = request.find("\r\n\r\n");
        // The body is small and announced: wait for all of it.
        complete = head != std::string::npos && request.size() >= head + 4 + 2;
      }
      std::string reply;
      {
        std::lock_guard lock(mutex_);
        reply = reply_;
      }
      for (std::size_t sent = 0; complete && sent < reply.size();) {
        ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string reply_;
};

Server& server() {
  static Server* instance = new Server;  // serves until the process ends
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Server& loopback = server();
  loopback.answer_with(std::string_view(reinterpret_cast<const char*>(data), size));
  kt::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(loopback.port()) + "/v1/terms";
  request.body = "{}";
  request.headers = {{"Content-Type", "application/json"}};
  try {
    kt::Response reply = kt::CurlOpener().open(request, 3.0);
    if (reply.status() < 200 || reply.status() > 299 || reply.read().size() > 1000000)
      __builtin_trap();
    reply.headers().get("Content-Type");
  } catch (const kt::HttpStatusError& failure) {
    if (failure.code() >= 200 && failure.code() < 400) __builtin_trap();
    knowledge_client::retry_details(failure);
  } catch (const KnowledgeError& failure) {
    if (std::string_view(failure.what()) != kt::REDIRECT_MESSAGE) __builtin_trap();
  } catch (const TimeoutError&) {
  } catch (const kt::TransportError&) {
  }
  return 0;
}
