#include "foundation/platform/links.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "foundation/platform/windows/entry_attributes.h"
#include "foundation/platform/windows/system_error.h"

// Links and junctions are the name-surrogate reparse points
// (reparse_points.h); every other reparse point is its file or folder.
namespace velmora::platform {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() {
  return {windows::errno_of(GetLastError()), std::generic_category()};
}

bool missing(const std::error_code& ec) {
  return ec.value() == ENOENT || ec.value() == ENOTDIR;
}

// The system's final name of what path leads to, or empty with ec set.
std::wstring final_path(const fs::path& path, std::error_code& ec) {
  // Backup semantics: folders open too; without FILE_FLAG_OPEN_REPARSE_POINT
  // every link on the way is followed.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = last_error();
    return {};
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      ec = last_error();
      name.clear();
      break;
    }
    if (n < name.size()) {
      name.resize(n);
      ec.clear();
      break;
    }
    name.resize(n);  // n counts the terminating NUL when the buffer was short
  }
  CloseHandle(h);
  return name;
}

// "\\?\C:\x" is "C:\x" and "\\?\UNC\server\share" is "\\server\share".
std::wstring without_prefix(std::wstring name) {
  if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
  if (name.starts_with(L"\\\\?\\")) return name.substr(4);
  return name;
}

// The standard walk would enter junctions here: it asks stat, which follows them.
void walk(const fs::path& folder, std::vector<TreeEntry>& entries) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = link_status(entry.path());
    entries.push_back({entry.path(), status});
    if (fs::is_directory(status)) walk(entry.path(), entries);
  }
}

std::atomic<void (*)(const fs::path&)> held_for_testing{nullptr};

// The entry itself, held until it is gone: others may read and write it
// but not rename or delete it, so no link or junction takes its name while
// the tree below it is removed.
HANDLE hold(const fs::path& path) {
  return CreateFileW(path.c_str(),
                     DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The names in the folder that handle holds, read through the handle.
bool names_in(HANDLE handle, std::vector<std::wstring>& names) {
  std::vector<LONGLONG> buffer(8192);  // 64 KiB, aligned for the records
  const auto size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  FILE_INFO_BY_HANDLE_CLASS batch = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(handle, batch, buffer.data(), size))
      return GetLastError() == ERROR_NO_MORE_FILES;
    batch = FileIdBothDirectoryInfo;
    const auto* record = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
      if (name != L"." && name != L"..") names.push_back(std::move(name));
      if (entry->NextEntryOffset == 0) break;
      record += entry->NextEntryOffset;
    }
  }
}

// Removes what handle holds, the tree below a folder first. A folder is
// entered only when both its handle and its name show a folder: the handle
// is what was opened, and under Wine only the name shows a host's link.
std::uintmax_t remove_held(HANDLE handle, const fs::path& path, std::error_code& ec) {
  constexpr auto failed = static_cast<std::uintmax_t>(-1);
  EntryAttributes held;
  EntryAttributes named;
  if (!windows::handle_attributes(handle, held) || !windows::entry_attributes(path, named)) {
    ec = last_error();
    return failed;
  }
  std::uintmax_t count = 0;
  if (entry_type(held) == fs::file_type::directory &&
      entry_type(named) == fs::file_type::directory) {
    std::vector<std::wstring> names;
    if (!names_in(handle, names)) {
      ec = last_error();
      return failed;
    }
    for (const std::wstring& name : names) {
      const std::uintmax_t removed = remove_tree(path / name, ec);
      if (ec) return failed;
      count += removed;
    }
  }
  // Opened with FILE_FLAG_OPEN_REPARSE_POINT, a link or junction goes
  // itself and what it leads to stays. The entry goes when the handle closes.
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose)) {
    ec = last_error();
    return failed;
  }
  return count + 1;
}

}  // namespace

fs::file_status link_status(const fs::path& path, std::error_code& ec) noexcept {
  EntryAttributes entry;
  if (!windows::entry_attributes(path, entry)) {
    ec = last_error();
    return fs::file_status(missing(ec) ? fs::file_type::not_found : fs::file_type::none);
  }
  ec.clear();
  return fs::file_status(entry_type(entry));
}

fs::file_status link_status(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = link_status(path, ec);
  if (status.type() == fs::file_type::none) throw fs::filesystem_error("symlink_status", path, ec);
  return status;
}

bool is_link(const fs::path& path) noexcept {
  EntryAttributes entry;
  return windows::entry_attributes(path, entry) && is_link_entry(entry);
}

bool is_junction(const fs::path& path) noexcept {
  EntryAttributes entry;
  return windows::entry_attributes(path, entry) &&
         (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT;
}

fs::path canonical_path(const fs::path& path, std::error_code& ec) {
  std::wstring name = final_path(path, ec);
  if (ec) return {};
  return fs::path(without_prefix(std::move(name)));
}

fs::path canonical_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = canonical_path(path, ec);
  if (ec) throw fs::filesystem_error("canonical", path, ec);
  return resolved;
}

fs::path weakly_canonical_path(const fs::path& path, std::error_code& ec) {
  fs::path resolved = canonical_path(path, ec);
  if (!ec) return resolved;
  if (!missing(ec)) return {};
  // The longest head that exists, resolved; the rest joined as written.
  fs::path head;
  resolved.clear();
  auto part = path.begin();
  for (; part != path.end(); ++part) {
    const fs::path candidate = head / *part;
    fs::path attempt = canonical_path(candidate, ec);
    if (ec) {
      if (!missing(ec)) return {};
      break;
    }
    head = candidate;
    resolved = std::move(attempt);
  }
  ec.clear();
  if (head.empty()) resolved.clear();
  for (; part != path.end(); ++part)
    resolved /= *part;
  return resolved.lexically_normal();
}

fs::path weakly_canonical_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = weakly_canonical_path(path, ec);
  if (ec) throw fs::filesystem_error("weakly_canonical", path, ec);
  return resolved;
}

std::vector<TreeEntry> list_tree(const fs::path& root) {
  std::vector<TreeEntry> entries;
  walk(root, entries);
  return entries;
}

std::uintmax_t remove_tree(const fs::path& path, std::error_code& ec) {
  ec.clear();
  HANDLE handle = hold(path);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = last_error();
    if (!missing(ec)) return static_cast<std::uintmax_t>(-1);
    ec.clear();
    return 0;
  }
  if (void (*held)(const fs::path&) = held_for_testing.load()) held(path);
  const std::uintmax_t removed = remove_held(handle, path, ec);
  CloseHandle(handle);
  return removed;
}

void set_remove_tree_held_for_testing(void (*held)(const fs::path&)) {
  held_for_testing = held;
}

}  // namespace velmora::platform
