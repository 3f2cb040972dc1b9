#include "foundation/platform/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/errors.h"

namespace velmora::platform {

WakeSignal::WakeSignal() {
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw OsError(std::string("eventfd: ") + std::strerror(errno), errno);
  handle_ = fd;
}

WakeSignal::~WakeSignal() {
  ::close(static_cast<int>(handle_));
}

void WakeSignal::raise() noexcept {
  const std::uint64_t one = 1;
  // Only a counter at its limit refuses; it is readable then all the same.
  [[maybe_unused]] ssize_t written = ::write(static_cast<int>(handle_), &one, sizeof(one));
}

void WakeSignal::clear() noexcept {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t read = ::read(static_cast<int>(handle_), &count, sizeof(count));
}

}  // namespace velmora::platform
