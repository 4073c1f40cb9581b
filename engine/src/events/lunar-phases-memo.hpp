#pragma once
// The memo of elongation searches behind findElongation.

#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/memo-table.hpp"

namespace kirav::engine {

// Memo of elongation searches, keyed by the bits of (target, start, window); 2,048 entries.
struct ElongationSearchKey {
  uint64_t targetBits;
  Instant start;
  uint64_t windowBits;
  bool operator==(const ElongationSearchKey&) const = default;
};
struct ElongationSearchKeyHash {
  std::size_t operator()(const ElongationSearchKey& k) const;
};
class ElongationSearchTable : public MemoTable<ElongationSearchKey, std::optional<Instant>, ElongationSearchKeyHash> {
 public:
  static constexpr std::size_t kCapacity = 2048;
  ElongationSearchTable() : MemoTable(kCapacity) {}
};

}  // namespace kirav::engine
