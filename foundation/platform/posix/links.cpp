/*
 * Answers link questions with symlink_status and resolves paths with the canonical functions of
 * std::filesystem. Overloads taking an error_code report failures there, while the others throw
 * filesystem_error.
 */
#include "foundation/platform/links.h"

// lstat sees links here, and the standard library asks it.
namespace velmora::platform {

namespace fs = std::filesystem;

fs::file_status link_status(const fs::path& path, std::error_code& ec) noexcept {
  return fs::symlink_status(path, ec);
}

fs::file_status link_status(const fs::path& path) {
  return fs::symlink_status(path);
}

bool is_link(const fs::path& path) noexcept {
  std::error_code ignored;
  // On error the status is not_found or none, neither of which is a symlink, so the result is
  // false.
  return fs::is_symlink(fs::symlink_status(path, ignored));
}

bool is_junction(const fs::path&) noexcept {
  return false;
}

fs::path canonical_path(const fs::path& path) {
  return fs::canonical(path);
}

fs::path canonical_path(const fs::path& path, std::error_code& ec) {
  return fs::canonical(path, ec);
}

fs::path weakly_canonical_path(const fs::path& path) {
  return fs::weakly_canonical(path);
}

fs::path weakly_canonical_path(const fs::path& path, std::error_code& ec) {
  return fs::weakly_canonical(path, ec);
}

// Entries come in the iterator's order, a folder ahead of its content. symlink_status records a
// link as a link, not as its target.
std::vector<TreeEntry> list_tree(const fs::path& root) {
  std::vector<TreeEntry> entries;
  // recursive_directory_iterator does not follow folder links by default.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it)
    entries.push_back({it->path(), fs::symlink_status(it->path())});
  return entries;
}

// remove_all deletes a symbolic link without following it. On failure it returns the largest
// uintmax_t value, so check ec before using the count.
std::uintmax_t remove_tree(const fs::path& path, std::error_code& ec) {
  return fs::remove_all(path, ec);
}

// Does nothing, as remove_all offers no point at which to call the hook.
void set_remove_tree_held_for_testing(void (*)(const fs::path&)) {}

}  // namespace velmora::platform
