/*
 * Fills FileInfo from the system's stat record, by path in file_info and by open descriptor in
 * File::info. Both go through describe, so their identities can be compared.
 */
#include "foundation/platform/file_info.h"

#include <sys/stat.h>

#include <cerrno>

#include "foundation/errors.h"
#include "foundation/platform/file.h"

namespace velmora::platform {
namespace {

FileInfo describe(const struct stat& st) {
  FileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? FileKind::regular
              : S_ISDIR(st.st_mode) ? FileKind::folder
              : S_ISLNK(st.st_mode) ? FileKind::link
                                    : FileKind::other;
  info.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
  info.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // Inode numbers are unique only within a device, so both are needed; hard links to one file
  // compare equal.
  info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return info;
}

}  // namespace

FileInfo file_info(const std::filesystem::path& path, bool follow_links) {
  struct stat st {};
  // FileKind::link can only come from lstat, since stat describes the target.
  int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) throw_os_error(path.string(), errno);
  return describe(st);
}

FileInfo File::info() const {
  struct stat st {};
  // Asks the descriptor, so the answer holds for the opened file even after its path is renamed or
  // replaced.
  if (::fstat(static_cast<int>(handle_), &st) != 0) throw_os_error(path_.string(), errno);
  return describe(st);
}

void make_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) throw_os_error(path.string(), errno);
}

}  // namespace velmora::platform
