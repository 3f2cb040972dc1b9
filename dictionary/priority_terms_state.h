#pragma once
// Module state shared by the list file and the lookup: _lock, the per-path parse
// cache and the lookup's result cache (emptied whenever a cached parse changes).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dictionary/priority_terms.h"
#include "dictionary/row_cache.h"

namespace velmora::priority_terms::detail {

struct Stamp {
  long long mtime_ns = 0;
  long long size = 0;
  bool operator==(const Stamp&) const = default;
};

struct Cached {
  Stamp stamp;
  Snapshot snapshot;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::string, Cached> cache;
  dictionary::RowCache results{128};
  ExcelProvider excel;
};

State& state();

}  // namespace velmora::priority_terms::detail
