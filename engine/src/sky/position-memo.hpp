#pragma once
// The small memo tables of the position modules. Each instance is meant to be thread_local:
// the tables hold plain values and no locks, and a calculation thread owns its own.

#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace kirav::engine {

// The last N values keyed by an exact key, looked up by linear scan; the oldest is replaced.
template <class Key, class Value, std::size_t N>
class RingMemo {
 public:
  const Value* get(const Key& key) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (keys_[i] == key) return &values_[i];
    return nullptr;
  }
  void put(const Key& key, const Value& value) {
    keys_[next_] = key;
    values_[next_] = value;
    next_ = (next_ + 1) % N;
    if (count_ < N) ++count_;
  }
  std::size_t size() const { return count_; }
  static constexpr std::size_t capacity() { return N; }

 private:
  std::array<Key, N> keys_{};
  std::array<Value, N> values_{};
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};

// A hash table of at most `Capacity` entries, emptied entirely before a new key would exceed it.
template <class Key, class Value, std::size_t Capacity, class Hash = std::hash<Key>>
class BoundedMemo {
 public:
  BoundedMemo() { entries_.reserve(Capacity); }
  const Value* get(const Key& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // Returns the stored value (valid until the next put or clear).
  const Value& put(const Key& key, const Value& value) {
    if (entries_.size() >= Capacity && !entries_.contains(key)) entries_.clear();
    return entries_.insert_or_assign(key, value).first->second;
  }
  std::size_t size() const { return entries_.size(); }
  static constexpr std::size_t capacity() { return Capacity; }
  void clear() { entries_.clear(); }

 private:
  std::unordered_map<Key, Value, Hash> entries_;
};

// The same rule in a fixed open-addressed array: no allocation, ever. For small trivially
// copyable keys and values looked up far more often than stored.
template <class Key, class Value, std::size_t Capacity, class Hash = std::hash<Key>>
class FixedMemo {
  static constexpr std::size_t kSlots = 2 * Capacity;  // load factor at most one half
  static_assert((kSlots & (kSlots - 1)) == 0, "capacity must be a power of two");

 public:
  const Value* get(const Key& key) const {
    for (std::size_t i = Hash{}(key) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  const Value& put(const Key& key, const Value& value) {
    if (count_ >= Capacity && !get(key)) clear();
    for (std::size_t i = Hash{}(key) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
      Slot& s = slots_[i];
      if (!s.used) {
        s = Slot{key, value, true};
        ++count_;
        return s.value;
      }
      if (s.key == key) {
        s.value = value;
        return s.value;
      }
    }
  }
  std::size_t size() const { return count_; }
  static constexpr std::size_t capacity() { return Capacity; }
  void clear() {
    for (Slot& s : slots_) s.used = false;
    count_ = 0;
  }

 private:
  struct Slot {
    Key key{};
    Value value{};
    bool used = false;
  };
  std::array<Slot, kSlots> slots_{};
  std::size_t count_ = 0;
};

}  // namespace kirav::engine
