/*
 * Implements the move, close and transfer steps of Socket by passing its descriptor to the
 * platform layer, and supplies that layer's resolve and connect functions as ConnectSteps. A
 * descriptor has one owner at a time; -1 marks a Socket that holds none.
 */
#include "knowledge/knowledge_socket.h"

#include "foundation/platform/socket.h"
#include "knowledge/knowledge_connect.h"

namespace velmora::knowledge_transport {

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  platform::close_socket(fd_);
  fd_ = -1;
}

void Socket::set_timeout(double seconds) {
  platform::set_socket_timeout(fd_, seconds);
}

void Socket::set_no_delay() {
  platform::set_no_delay(fd_);
}

// One send_some call may take only part of the bytes, so the loop drops what was taken and offers
// the rest.
void Socket::send_all(std::string_view bytes) {
  while (!bytes.empty())
    bytes.remove_prefix(platform::send_some(fd_, bytes));
}

std::size_t Socket::receive(char* buffer, std::size_t n) {
  return platform::receive_some(fd_, buffer, n);
}

ConnectSteps system_connect_steps() {
  ConnectSteps steps;
  steps.resolve = platform::resolve_stream;
  steps.start = platform::start_connect;
  return steps;
}

}  // namespace velmora::knowledge_transport
