#pragma once
// A stream socket owned by one connection, with a time-out on each blocking
// step; the system calls sit behind the platform seam.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::knowledge_transport {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  int release();
  void close();

  // Blocking mode with a time-out of seconds on every send and receive.
  void set_timeout(double seconds);
  void set_no_delay();
  // Throws TimeoutError on a time-out, OsError (errno kept) on other failures.
  void send_all(std::string_view bytes);
  // At most n bytes; 0 at the end of the stream.
  std::size_t receive(char* buffer, std::size_t n);

 private:
  int fd_ = -1;
};

}  // namespace velmora::knowledge_transport
