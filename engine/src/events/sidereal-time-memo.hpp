#pragma once
// The per-day sidereal table behind siderealDayRecord.

#include "kirav/engine/memo-table.hpp"
#include "kirav/engine/sidereal-time.hpp"

namespace kirav::engine {

// Per-day sidereal records keyed by UTC day index; 8,192 entries, emptied when full.
class SiderealDayTable : public MemoTable<int64_t, SiderealDayRecord> {
 public:
  static constexpr std::size_t kCapacity = 8192;
  SiderealDayTable() : MemoTable(kCapacity) {}
};

}  // namespace kirav::engine
