/*
 * Accepts loopback clients on one thread and gives each its own thread, which reads the request
 * head, answers it and then copies bytes both ways until a side closes. The mutex guards the
 * target log and the thread list; the atomic stop flag ends the polling loops.
 */
#include "tests/support/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "foundation/errors.h"
#include "tests/support/loopback_server.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kMaxHead = 8192;

// send may take only part of the data, so this repeats until all is out. MSG_NOSIGNAL turns a
// vanished peer into a false return instead of SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

ConnectProxy::ConnectProxy(int port) : target_port_(port) {
  // The socket and port must be set before the thread starts, because accept_loop reads listen_fd_
  // without a lock.
  listen_fd_ = listen_loopback(port_, "test proxy");
  acceptor_ = std::thread([this] { accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
  stop_ = true;
  // Once the acceptor has ended, no thread can be added. The list is swapped out so the joins run
  // without the mutex, which serve may still need to log a target.
  acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads)
    thread.join();
  ::close(listen_fd_);
}

std::string ConnectProxy::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::accept_loop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, client] { serve(client); });
  }
}

void ConnectProxy::serve(int client) {
  // The request head: "CONNECT host:port HTTP/1.1", headers, a blank line.
  std::string head;
  char chunk[4096];
  // The size is checked before each read, so head can reach 8191 + 4096 = 12287 bytes. Leaving
  // without a blank line leads to the 405 answer.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead && !stop_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    head.append(chunk, std::size_t(n));
  }
  const std::size_t end = head.find("\r\n\r\n");
  const std::size_t space = head.find(' ');
  const std::string method = head.substr(0, space);
  // For "CONNECT a:443 HTTP/1.1" the spaces are at 7 and 13, so 5 characters from 8 give "a:443".
  const std::string target = space == std::string::npos
                                 ? ""
                                 : head.substr(space + 1, head.find(' ', space + 1) - space - 1);
  int server = -1;
  if (end != std::string::npos && method == "CONNECT") {
    {
      std::lock_guard lock(mutex_);
      // Logged before the answer goes out, so a client that has its 200 already finds its target
      // in targets().
      targets_.push_back(target);
    }
    server = connect_loopback(target_port_);
  }
  // A failed connection to the target port gets the 405 as well.
  const std::string answer = server >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                         : "HTTP/1.1 405 Method Not Allowed\r\n"
                                           "Content-Length: 0\r\nConnection: close\r\n\r\n";
  bool open = send_all(client, answer.data(), answer.size()) && server >= 0;
  // Bytes the client sent after the head go through first.
  if (open && head.size() > end + 4)
    open = send_all(server, head.data() + end + 4, head.size() - end - 4);
  while (open && !stop_) {
    pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(both, 2, 20) <= 0) continue;
    for (int side = 0; side < 2 && open; ++side) {
      // Hang-ups and errors also go to recv, whose result of 0 or less then closes the tunnel in
      // both directions.
      if (!(both[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int from = both[side].fd;
      const int to = side == 0 ? server : client;
      const ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
      open = n > 0 && send_all(to, chunk, std::size_t(n));
    }
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

}  // namespace velmora::testing
