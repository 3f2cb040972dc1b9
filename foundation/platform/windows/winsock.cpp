/*
 * Starts Winsock and turns its error codes into exceptions for socket code. throw_socket_error
 * combines the system's text for a code with the errno-style value from the switch. Callers pass
 * the code in, so they must fetch it before a later socket call can replace it.
 */
#include "foundation/platform/windows/winsock.h"

#include <windows.h>
#include <winsock2.h>

#include <cerrno>

#include "foundation/errors.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform::windows {
namespace {

std::string system_text(int error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text and stores its address through the cast
  // pointer. IGNORE_INSERTS keeps placeholders such as %1 as they are, since no arguments are
  // passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) return "Winsock error " + std::to_string(error);
  return narrow(text);
}

}  // namespace

void ensure_winsock() {
  // Kept started for the life of the process: sockets may outlive any owner.
  static const int started = [] {
    // WSAStartup returns its error directly. The static keeps that result, so a failed start is
    // not retried and each later call throws again.
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw OsError("Winsock could not start: " + system_text(started), EIO);
}

int errno_of_socket_error(int error) {
  switch (error) {
    // A non-blocking connect that has only begun reports WSAEWOULDBLOCK, where POSIX reports
    // EINPROGRESS.
    case WSAEWOULDBLOCK:
    case WSAEINPROGRESS:
      return EINPROGRESS;
    case WSAEALREADY:
      return EALREADY;
    case WSAEINTR:
      return EINTR;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAECONNRESET:
      return ECONNRESET;
    case WSAECONNABORTED:
      return ECONNABORTED;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAENETUNREACH:
    case WSAENETDOWN:
      return ENETUNREACH;
    case WSAEHOSTUNREACH:
      return EHOSTUNREACH;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT:
      return EAFNOSUPPORT;
    case WSAENOTCONN:
      return ENOTCONN;
    case WSAESHUTDOWN:
      return EPIPE;
    case WSAENOTSOCK:
      return ENOTSOCK;
    case WSAEINVAL:
      return EINVAL;
    case WSAEACCES:
      return EACCES;
    case WSAEMFILE:
      return EMFILE;
    case WSAENOBUFS:
      return ENOBUFS;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
      return ENOENT;
    default:
      return EIO;
  }
}

void throw_socket_error(const std::string& context, int error) {
  // Time-outs leave before any text is built, so context is not part of their message.
  if (error == WSAETIMEDOUT) throw TimeoutError("timed out");
  std::string message = system_text(error);
  if (!context.empty()) message = context + ": " + message;
  throw OsError(message, errno_of_socket_error(error));
}

}  // namespace velmora::platform::windows
