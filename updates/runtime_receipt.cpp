#include "updates/runtime_receipt.h"

#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"

namespace velmora::runtime_receipt {
namespace fs = std::filesystem;

std::vector<Entry> list_tree(const fs::path& root) {
  std::vector<Entry> entries;
  // The seam's walk lists links and junctions but never enters them.
  for (platform::TreeEntry& entry : platform::list_tree(root)) {
    std::string relative = platform::generic_path_text(entry.path.lexically_relative(root));
    entries.push_back({std::move(entry.path), std::move(relative), entry.status});
  }
  return entries;
}

std::string receipt_text(const Json& members) {
  return json::dump_ascii(members);
}

}  // namespace velmora::runtime_receipt
