#include "foundation/platform/links.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/platform/windows/system_error.h"

// Every link, junction and other reparse point carries
// FILE_ATTRIBUTE_REPARSE_POINT; the attributes describe the entry itself.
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

bool remove_entry(const fs::path& path, DWORD attributes, std::error_code& ec) {
  // A folder link or junction goes with RemoveDirectoryW, which removes the
  // link and leaves its target alone.
  const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path.c_str())
                                                                    : DeleteFileW(path.c_str());
  if (!removed) ec = last_error();
  return removed != 0;
}

}  // namespace

fs::file_status link_status(const fs::path& path, std::error_code& ec) noexcept {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ec = last_error();
    return fs::file_status(missing(ec) ? fs::file_type::not_found : fs::file_type::none);
  }
  ec.clear();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return fs::file_status(fs::file_type::symlink);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return fs::file_status(fs::file_type::directory);
  return fs::file_status(fs::file_type::regular);
}

fs::file_status link_status(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = link_status(path, ec);
  if (status.type() == fs::file_type::none) throw fs::filesystem_error("symlink_status", path, ec);
  return status;
}

bool is_link(const fs::path& path) noexcept {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_junction(const fs::path& path) noexcept {
  // The listing carries the reparse tag of the entry itself.
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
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
  constexpr auto failed = static_cast<std::uintmax_t>(-1);
  ec.clear();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    ec = last_error();
    if (!missing(ec)) return failed;
    ec.clear();
    return 0;
  }
  std::uintmax_t count = 0;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  if (folder) {
    // The names first: removing while the listing is open is left to no system.
    std::vector<fs::path> names;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path());
    if (ec) return failed;
    for (const fs::path& name : names) {
      const std::uintmax_t removed = remove_tree(name, ec);
      if (ec) return failed;
      count += removed;
    }
  }
  if (!remove_entry(path, attributes, ec)) return failed;
  return count + 1;
}

}  // namespace velmora::platform
