#pragma once
// Module state shared by the list file and the lookup: _lock, the per-path parse
// cache and the lookup's result cache (emptied whenever a cached parse changes).
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/priority_terms.h"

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

class Results {
 public:
  bool find(const std::string& key, std::vector<Json>& out);
  void store(const std::string& key, std::vector<Json> rows);
  void clear();

 private:
  using Order = std::list<std::pair<std::string, std::vector<Json>>>;
  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::string, Cached> cache;
  Results results;
  ExcelProvider excel;
};

State& state();

}  // namespace velmora::priority_terms::detail
