#pragma once
// Links and junctions, seen the same way on every system. std::filesystem
// cannot be asked on Windows: mingw's library answers symlink_status with
// stat, so is_symlink is false for every link and junction there and
// canonical resolves none of them.
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora::platform {

// symlink_status where the entry itself is described: a symbolic link or a
// junction is file_type::symlink; any other Windows reparse point (a cloud
// placeholder, a deduplicated file) is the file or folder it stands for
// (reparse_points.h). A missing path is file_type::not_found with ec set, as
// std::filesystem does.
std::filesystem::file_status link_status(const std::filesystem::path& path,
                                         std::error_code& ec) noexcept;
// The same, throwing filesystem_error where the status cannot be known.
std::filesystem::file_status link_status(const std::filesystem::path& path);
// The path itself is a link or junction (false when missing or unreadable).
bool is_link(const std::filesystem::path& path) noexcept;
// The path itself is a directory junction (a mount point), which a few
// checks follow like a folder; never on systems without junctions.
bool is_junction(const std::filesystem::path& path) noexcept;

// An absolute path with every link and junction resolved; the path must
// exist. On Windows the system's final path, without its "\\?\" prefix.
std::filesystem::path canonical_path(const std::filesystem::path& path);
std::filesystem::path canonical_path(const std::filesystem::path& path, std::error_code& ec);
// The longest existing head resolved, the rest joined lexically: for paths
// whose last components do not exist yet.
std::filesystem::path weakly_canonical_path(const std::filesystem::path& path);
std::filesystem::path weakly_canonical_path(const std::filesystem::path& path, std::error_code& ec);

struct TreeEntry {
  std::filesystem::path path;           // root joined with the names below it
  std::filesystem::file_status status;  // of the entry itself (link_status)
};
// Every file and folder below root, each folder before what it holds; links
// and junctions are listed but never entered. filesystem_error when a folder
// cannot be read.
std::vector<TreeEntry> list_tree(const std::filesystem::path& root);
// Removes path and, for a folder, everything below it, removing a link or
// junction itself and never what it points to. The number removed; on
// failure ec is set and what is left stays.
std::uintmax_t remove_tree(const std::filesystem::path& path, std::error_code& ec);

// Test seam: called with each entry remove_tree holds, before it looks at
// what the entry is (a test tries to swap the entry meanwhile). Windows
// holds each entry; POSIX never calls it. nullptr ends it.
void set_remove_tree_held_for_testing(void (*held)(const std::filesystem::path& path));

}  // namespace velmora::platform
