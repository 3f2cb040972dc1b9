/*
 * Describes a file or folder through an open Windows handle, giving its kind, size and an
 * identity. The path version opens a handle just for the query, while the File method uses the one
 * it already holds. Both pass what GetFileInformationByHandle reports to the same helper, so the
 * fields are filled in one way. Failures leave as exceptions made from the Windows error code.
 */
#include "foundation/platform/file_info.h"

#include <windows.h>

#include "foundation/platform/file.h"
#include "foundation/platform/windows/entry_attributes.h"
#include "foundation/platform/windows/system_error.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {
namespace {

FileKind kind_of(HANDLE handle, DWORD attributes) {
  EntryAttributes entry{attributes, 0};
  // Only a reparse point's tag tells a link from a placeholder; unread, it
  // stays a link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) windows::handle_attributes(handle, entry);
  switch (entry_type(entry)) {
    case std::filesystem::file_type::symlink:
      return FileKind::link;
    case std::filesystem::file_type::directory:
      return FileKind::folder;
    default:
      return FileKind::regular;
  }
}

FileInfo describe(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& information) {
  FileInfo info;
  info.kind = kind_of(handle, information.dwFileAttributes);
  // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. A high half
  // of 1 and a low half of 5 give 4294967301 bytes.
  info.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
      information.ftLastWriteTime.dwLowDateTime;
  info.modified_ns = static_cast<std::int64_t>(ticks) * 100;  // 100 ns ticks since 1601
  // A file index is unique only within its volume, so the serial number goes with it.
  info.identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return info;
}

}  // namespace

FileInfo file_info(const std::filesystem::path& path, bool follow_links) {
  // Attributes only: a file that others hold open exclusively is still described.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) windows::throw_last_error(windows::utf8(path));
  BY_HANDLE_FILE_INFORMATION information{};
  const bool ok = GetFileInformationByHandle(h, &information) != 0;
  // Saved before CloseHandle, which may replace the thread's last error. The handle stays open
  // through describe, which may query it for a reparse tag.
  const DWORD error = GetLastError();
  FileInfo info;
  if (ok) info = describe(h, information);
  CloseHandle(h);
  if (!ok) windows::throw_error(windows::utf8(path), error);
  return info;
}

FileInfo File::info() const {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(h, &information)) windows::throw_last_error(windows::utf8(path_));
  return describe(h, information);
}

// Makes one level only: a missing parent ends as ENOENT and an existing entry as EEXIST.
void make_folder(const std::filesystem::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) windows::throw_last_error(windows::utf8(path));
}

}  // namespace velmora::platform
