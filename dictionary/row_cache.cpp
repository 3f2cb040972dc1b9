/*
 * Keeps rows in a list ordered by use, with a hash index of list iterators: hits and stores move
 * an entry to the back, and the overflow leaves from the front.
 */
#include "dictionary/row_cache.h"

namespace velmora::dictionary {

bool RowCache::find(const std::string& key, std::vector<Json>& out) {
  auto found = index_.find(key);
  if (found == index_.end()) return false;
  // Splicing relinks the node, so the iterator in the index stays valid.
  order_.splice(order_.end(), order_, found->second);
  out = found->second->second;
  return true;
}

void RowCache::store(const std::string& key, std::vector<Json> rows) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    found->second->second = std::move(rows);
    order_.splice(order_.end(), order_, found->second);
  } else {
    order_.emplace_back(key, std::move(rows));
    index_[key] = std::prev(order_.end());
  }
  while (order_.size() > capacity_) {
    index_.erase(order_.front().first);
    order_.pop_front();
  }
}

void RowCache::clear() {
  order_.clear();
  index_.clear();
}

}  // namespace velmora::dictionary
