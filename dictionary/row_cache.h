#pragma once
// A least-recently-used map from a lookup key to its result rows. Not locked:
// each owner guards it with the lock that already guards its lookups.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/json.h"

namespace velmora::dictionary {

class RowCache {
 public:
  explicit RowCache(std::size_t capacity) : capacity_(capacity) {}
  // Copies the rows out (they never cross threads shared) and marks them used.
  bool find(const std::string& key, std::vector<Json>& out);
  void store(const std::string& key, std::vector<Json> rows);
  void clear();
  std::size_t size() const { return order_.size(); }

 private:
  using Order = std::list<std::pair<std::string, std::vector<Json>>>;
  std::size_t capacity_;
  Order order_;  // least recently used first
  std::unordered_map<std::string, Order::iterator> index_;
};

}  // namespace velmora::dictionary
