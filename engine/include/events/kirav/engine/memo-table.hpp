#pragma once
// A bounded memo table: fixed capacity, emptied entirely when a new key would exceed it, no
// other expiry. Guarded by a mutex so one table can serve several calculation threads; values
// are handed out as copies, so a caller never sees another thread's later write.

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kirav::engine {

template <class Key, class Value, class Hash = std::hash<Key>>
class MemoTable {
 public:
  explicit MemoTable(std::size_t capacity) : capacity_(capacity) {}

  std::optional<Value> get(const Key& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  // Stores `value`; a table that already holds `capacity` entries is emptied first.
  void put(const Key& key, Value value) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity_ && !entries_.contains(key)) entries_.clear();
    entries_.insert_or_assign(key, std::move(value));
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  std::size_t capacity() const { return capacity_; }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::unordered_map<Key, Value, Hash> entries_;
};

// Combines hashes of several fields (boost::hash_combine's mixing constant).
inline std::size_t memoHashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace kirav::engine
