#include "foundation/platform/named_mutex.h"

// Ownership moves the same way on every system; only release() differs.
namespace velmora::platform {

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : handle_(other.handle_), existed_(other.existed_) {
  other.handle_ = -1;
}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    existed_ = other.existed_;
    other.handle_ = -1;
  }
  return *this;
}

NamedMutex::~NamedMutex() {
  release();
}

}  // namespace velmora::platform
