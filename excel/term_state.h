#pragma once
// State shared by the store and the lookup: the store-wide lock and the
// lookup's index per term-list file.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velmora::excel_terms::detail {

struct IndexRow {
  std::string key;
  std::string display;
  std::string list;
  auto operator<=>(const IndexRow&) const = default;
};

struct Index {
  long long mtime_ns = 0;
  long long size = 0;
  std::vector<std::string> keys;
  std::vector<IndexRow> rows;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::string, std::shared_ptr<const Index>> cache;
};

State& state();

// Members of stored records: KeyError when missing, TypeError when of
// another type, so callers can tell a damaged list from other failures.
const Json& member(const Json& record, const char* name);
bool boolean(const Json& record, const char* name);
const std::string& text(const Json& record, const char* name);

}  // namespace velmora::excel_terms::detail
