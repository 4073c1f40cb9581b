#pragma once
// The rise/set memo tables (each fixed capacity, emptied when full, mutex guarded).

#include "kirav/engine/memo-table.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {

struct BodyInterpolant {
  std::array<Vec3, 11> nodes;  // geocentric true-equatorial vectors (AU) at the Chebyshev nodes
};
struct BodyBlockKey {
  Body body;
  int64_t block;
  bool operator==(const BodyBlockKey&) const = default;
};
struct BodyBlockKeyHash {
  std::size_t operator()(const BodyBlockKey& k) const;
};
class BodyInterpolantTable : public MemoTable<BodyBlockKey, BodyInterpolant, BodyBlockKeyHash> {
 public:
  static constexpr std::size_t kCapacity = 1024;
  BodyInterpolantTable() : MemoTable(kCapacity) {}
};

// Keyed by body, the exact bits of latitude, longitude and elevation, and the UTC day index.
struct DayScanKey {
  Body body;
  uint64_t latitudeBits, longitudeBits, elevationBits;
  int64_t day;
  bool operator==(const DayScanKey&) const = default;
};
struct DayScanKeyHash {
  std::size_t operator()(const DayScanKey& k) const;
};
class DayScanTable : public MemoTable<DayScanKey, DayHorizonEvents, DayScanKeyHash> {
 public:
  static constexpr std::size_t kCapacity = 20000;
  DayScanTable() : MemoTable(kCapacity) {}
};

struct DayEventsKey {
  DayScanKey day;
  HorizonEvent event;
  bool operator==(const DayEventsKey&) const = default;
};
struct DayEventsKeyHash {
  std::size_t operator()(const DayEventsKey& k) const;
};
class DayEventsTable : public MemoTable<DayEventsKey, std::vector<Instant>, DayEventsKeyHash> {
 public:
  static constexpr std::size_t kCapacity = 20000;
  DayEventsTable() : MemoTable(kCapacity) {}
};

}  // namespace kirav::engine
