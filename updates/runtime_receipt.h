#pragma once
// The receipt of a runtime copy (".runtime-files.json") and the walk of a tree
// that never follows a link; shared by the hand-off that writes the receipt
// and the pruning that trusts it.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json.h"

namespace velmora::runtime_receipt {

struct Entry {
  std::filesystem::path path;           // absolute
  std::string relative;                 // components joined by "/"
  std::filesystem::file_status status;  // of the entry itself, links not followed
};
// Every file and folder below root, at any depth, links listed but not entered.
std::vector<Entry> list_tree(const std::filesystem::path& root);
// One line, ", " and ": ", non-ASCII escaped.
std::string receipt_text(const Json& members);

}  // namespace velmora::runtime_receipt
