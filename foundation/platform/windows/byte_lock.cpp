/*
 * Takes and releases exclusive byte-range locks on an open File. A range held elsewhere is an
 * ordinary false, while other failures throw with the file's path.
 */
#include "foundation/platform/byte_lock.h"

#include <windows.h>

#include "foundation/platform/windows/system_error.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {
namespace {

// Windows takes the 64-bit offset in two halves: 0x100000002 becomes Offset 2 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

}  // namespace

bool try_lock_range(File& file, std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED overlapped = at(offset);
  if (LockFileEx(reinterpret_cast<HANDLE>(file.native()),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                 static_cast<DWORD>(length >> 32), &overlapped))
    return true;
  const DWORD error = GetLastError();
  // Both codes mean that the lock could not be had at once.
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
  windows::throw_error(windows::utf8(file.path()), error);
}

void unlock_range(File& file, std::uint64_t offset, std::uint64_t length) {
  // The range must be exactly the one that was locked; Windows does not release part of a lock.
  OVERLAPPED overlapped = at(offset);
  if (!UnlockFileEx(reinterpret_cast<HANDLE>(file.native()), 0, static_cast<DWORD>(length),
                    static_cast<DWORD>(length >> 32), &overlapped))
    windows::throw_last_error(windows::utf8(file.path()));
}

}  // namespace velmora::platform
