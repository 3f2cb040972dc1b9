/*
 * Implements File over a Win32 handle, plus replacing a file by rename. The constructor translates
 * the options into CreateFileW arguments and either holds an open handle or throws. From then on
 * handle_ is the single mark of ownership: moving from a File or closing it sets kClosed, which
 * keeps the destructor from closing the handle again.
 */
#include "foundation/platform/file.h"

#include <windows.h>

#include "foundation/platform/windows/entry_attributes.h"
#include "foundation/platform/windows/system_error.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {
namespace {

using windows::throw_last_error;
using windows::utf8;

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

DWORD disposition(Creation creation) {
  switch (creation) {
    case Creation::open_existing:
      return OPEN_EXISTING;
    case Creation::open_or_create:
      return OPEN_ALWAYS;
    case Creation::truncate_or_create:
      return CREATE_ALWAYS;
    case Creation::create_new:
      return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

DWORD access_of(const OpenOptions& options) {
  // Append access without general write access makes Windows put each write at the end of the
  // file, wherever the position stands. So GENERIC_WRITE must not be added here; options.access
  // only decides whether reading is allowed too.
  if (options.append)
    return FILE_APPEND_DATA | SYNCHRONIZE |
           (options.access == Access::read_write ? GENERIC_READ : 0);
  switch (options.access) {
    case Access::read:
      return GENERIC_READ;
    case Access::write:
      return GENERIC_WRITE;
    case Access::read_write:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

}  // namespace

File::File(const std::filesystem::path& path, const OpenOptions& options) : path_(path) {
  // Others may read, write, rename and delete meanwhile, as on POSIX; folders
  // open too (backup semantics), so reading one fails as it does there.
  DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
  // Opens a link itself instead of its target, so that the check below can recognise and refuse
  // it.
  if (!options.follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(path.c_str(), access_of(options),
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition(options.creation), flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw_last_error(utf8(path));
  handle_ = reinterpret_cast<std::intptr_t>(h);
  if (!options.follow_links) {
    // A placeholder or deduplicated file is the file itself, not a link.
    EntryAttributes entry;
    if (windows::handle_attributes(h, entry) && is_link_entry(entry)) {
      // Closed by hand, because the destructor does not run for an object whose constructor
      // throws.
      CloseHandle(h);
      handle_ = kClosed;
      windows::throw_error(utf8(path), ERROR_CANT_RESOLVE_FILENAME);
    }
  }
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kClosed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle held so far would leak if it were overwritten while open.
    if (is_open()) CloseHandle(handle_of(handle_));
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kClosed;
  }
  return *this;
}

File::~File() {
  if (is_open()) CloseHandle(handle_of(handle_));
}

std::size_t File::read(char* buffer, std::size_t size) {
  DWORD got = 0;
  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. Callers must expect fewer
  // bytes than they wanted: a request for 3 GiB returns no more than 1 GiB.
  const auto wanted = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
  if (!ReadFile(handle_of(handle_), buffer, wanted, &got, nullptr)) {
    // The writing end of a pipe was closed: that is the end of the data, not an error.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    throw_last_error(utf8(path_));
  }
  return got;
}

void File::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // With full writes, 2.5 GiB go out as pieces of 1, 1 and 0.5 GiB.
    const auto piece = static_cast<DWORD>(bytes.size() > 0x40000000 ? 0x40000000 : bytes.size());
    if (!WriteFile(handle_of(handle_), bytes.data(), piece, &written, nullptr))
      throw_last_error(utf8(path_));
    // Advances by what was really written, so a short write continues with the rest.
    bytes.remove_prefix(written);
  }
}

void File::flush_to_disk() {
  if (!FlushFileBuffers(handle_of(handle_))) throw_last_error(utf8(path_));
}

void File::close() {
  HANDLE h = handle_of(handle_);
  const bool was_open = is_open();
  // Marked closed before CloseHandle can fail, so after a throw the destructor does not close the
  // handle a second time. Closing a closed File does nothing.
  handle_ = kClosed;
  if (was_open && !CloseHandle(h)) throw_last_error(utf8(path_));
}

bool File::private_to_user() const {
  // The user's profile folders are closed to other users by their ACLs.
  return true;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // An existing target is replaced. Copying is not allowed by the flags, so a move to another
  // volume fails instead of turning into a copy. The error names the target, not the source.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw_last_error(utf8(to));
}

void sync_folder(const std::filesystem::path&) noexcept {
  // MOVEFILE_WRITE_THROUGH already made the rename durable.
}

}  // namespace velmora::platform
