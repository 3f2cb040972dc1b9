#include "foundation/platform/process.h"

// Ownership moves the same way on every system; only release() differs.
namespace velmora::platform {

Process::Process(Process&& other) noexcept
    : handle_(other.handle_), id_(other.id_), exit_code_(other.exit_code_) {
  other.handle_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    id_ = other.id_;
    exit_code_ = other.exit_code_;
    other.handle_ = -1;
  }
  return *this;
}

Process::~Process() {
  release();
}

}  // namespace velmora::platform
