/*
 * Creates or opens a named Windows mutex and keeps its handle as an integer, with a flag for
 * whether the mutex was already there. Neither way takes ownership of the mutex.
 */
#include "foundation/platform/named_mutex.h"

#include <windows.h>

#include "foundation/platform/windows/system_error.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {

NamedMutex NamedMutex::create(std::string_view name) {
  const std::wstring wide = windows::widen(name);
  HANDLE h = CreateMutexW(nullptr, FALSE, wide.c_str());
  if (h == nullptr) windows::throw_last_error(std::string(name));
  // CreateMutexW succeeds even when the name is taken and tells so only through the last error,
  // which has to be read before another call changes it.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return NamedMutex(reinterpret_cast<std::intptr_t>(h), existed);
}

std::optional<NamedMutex> NamedMutex::open(std::string_view name) {
  const std::wstring wide = windows::widen(name);
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, wide.c_str());
  if (h == nullptr) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    windows::throw_last_error(std::string(name));
  }
  return NamedMutex(reinterpret_cast<std::intptr_t>(h), true);
}

void NamedMutex::release() noexcept {
  // -1 stands for no handle, so a repeated release does nothing.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace velmora::platform
