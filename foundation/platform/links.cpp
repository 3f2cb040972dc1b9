#include "foundation/platform/links.h"

// The walk is the same on every system once link_status sees links.
namespace velmora::platform {

namespace fs = std::filesystem;

namespace {

void walk(const fs::path& folder, std::vector<TreeEntry>& entries) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = link_status(entry.path());
    entries.push_back({entry.path(), status});
    if (fs::is_directory(status)) walk(entry.path(), entries);
  }
}

}  // namespace

std::vector<TreeEntry> list_tree(const fs::path& root) {
  std::vector<TreeEntry> entries;
  walk(root, entries);
  return entries;
}

}  // namespace velmora::platform
