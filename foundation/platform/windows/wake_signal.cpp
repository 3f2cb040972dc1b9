#include "foundation/platform/wake_signal.h"

#include <winsock2.h>

#include "foundation/platform/windows/winsock.h"

namespace velmora::platform {
namespace {

// Windows event loops watch sockets, not pipes or events: the signal is a
// connected loopback pair, raised by writing one byte into the other end.
SOCKET loopback_pair(SOCKET& writer) {
  windows::ensure_winsock();
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) windows::throw_socket_error("wake signal", ::WSAGetLastError());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  SOCKET reader = INVALID_SOCKET;
  writer = INVALID_SOCKET;
  int error = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(listener, 1) != 0 ||
      (writer = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) == INVALID_SOCKET ||
      ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (reader = ::accept(listener, nullptr, nullptr)) == INVALID_SOCKET)
    error = ::WSAGetLastError();
  ::closesocket(listener);
  if (error != 0) {
    if (writer != INVALID_SOCKET) ::closesocket(writer);
    windows::throw_socket_error("wake signal", error);
  }
  u_long non_blocking = 1;
  ::ioctlsocket(reader, FIONBIO, &non_blocking);
  ::ioctlsocket(writer, FIONBIO, &non_blocking);
  BOOL one = TRUE;
  ::setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return reader;
}

}  // namespace

WakeSignal::WakeSignal() {
  SOCKET writer = INVALID_SOCKET;
  handle_ = static_cast<std::intptr_t>(loopback_pair(writer));
  writer_ = static_cast<std::intptr_t>(writer);
}

WakeSignal::~WakeSignal() {
  ::closesocket(SOCKET(writer_));
  ::closesocket(SOCKET(handle_));
}

void WakeSignal::raise() noexcept {
  // A full buffer refuses the byte; the reader is readable then all the same.
  const char one = 1;
  ::send(SOCKET(writer_), &one, 1, 0);
}

void WakeSignal::clear() noexcept {
  char bytes[64];
  while (::recv(SOCKET(handle_), bytes, sizeof bytes, 0) > 0) {
  }
}

}  // namespace velmora::platform
