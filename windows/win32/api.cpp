#include "windows/win32/api.h"

#include <mutex>
#include <utility>
#include <vector>

#include "windows/win32/default_api.h"

namespace win32 {
namespace {

std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Api>& current() {
  static std::shared_ptr<Api> backend;
  return backend;
}

// Replaced back ends are kept: a hook thread may still be using one.
std::vector<std::shared_ptr<Api>>& retired() {
  static std::vector<std::shared_ptr<Api>> list;
  return list;
}

}  // namespace

ComError::ComError(HRESULT hresult, const std::string& message)
    : velmora::Error(message), hresult_(hresult) {}

BOOL Api::NotifyQueuePosted(DWORD, std::function<void()>) {
  return 0;
}

std::shared_ptr<Api> api_ptr() {
  std::lock_guard lock(guard());
  if (!current()) current() = make_default_api();
  return current();
}

Api& api() {
  return *api_ptr();
}

void set_api(std::shared_ptr<Api> backend) {
  std::lock_guard lock(guard());
  if (current()) retired().push_back(std::move(current()));
  current() = std::move(backend);
}

}  // namespace win32

// The records keep the sizes of the 64-bit Windows structures.
static_assert(sizeof(void*) != 8 || sizeof(win32::INPUT) == 40);
static_assert(sizeof(void*) != 8 || sizeof(win32::KEY) == 24);
static_assert(sizeof(void*) != 8 || sizeof(win32::GUIINFO) == 72);
static_assert(sizeof(win32::MONITORINFO) == 40);
static_assert(sizeof(win32::MONITORINFOEX) == 104);
