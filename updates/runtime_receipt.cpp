#include "updates/runtime_receipt.h"

namespace velmora::runtime_receipt {
namespace fs = std::filesystem;

std::vector<Entry> list_tree(const fs::path& root) {
  std::vector<Entry> entries;
  // recursive_directory_iterator does not follow directory links by default.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path path = it->path();
    entries.push_back({path, fs::relative(path, root).generic_string(), fs::symlink_status(path)});
  }
  return entries;
}

std::string receipt_text(const Json& members) {
  return json::dump_ascii(members);
}

}  // namespace velmora::runtime_receipt
