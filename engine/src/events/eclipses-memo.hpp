/*
 * Memo types for eclipse results and Moon latitudes, keyed by exact instant, plus the observer's
 * place for solar eclipses. The eclipse values are optional so that "no eclipse" can be remembered
 * as well.
 */
#pragma once
// The eclipse memo tables (each fixed capacity, emptied when full, mutex guarded).

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/memo-table.hpp"

namespace kirav::engine {

class LunarEclipseTable : public MemoTable<Instant, std::optional<LunarEclipse>> {
 public:
  static constexpr std::size_t kCapacity = 64;
  LunarEclipseTable() : MemoTable(kCapacity) {}
};
// Places match only bit for bit, so the slightest change in a coordinate makes a new entry.
struct LocalSolarKey {
  Instant syzygy;
  uint64_t latitudeBits, longitudeBits, elevationBits;  // bits, so -0 stays distinct from 0
  bool operator==(const LocalSolarKey&) const = default;
};
struct LocalSolarKeyHash {
  std::size_t operator()(const LocalSolarKey& k) const;
};
class LocalSolarEclipseTable : public MemoTable<LocalSolarKey, std::optional<LocalSolarEclipse>, LocalSolarKeyHash> {
 public:
  static constexpr std::size_t kCapacity = 64;
  LocalSolarEclipseTable() : MemoTable(kCapacity) {}
};
class MoonLatitudeTable : public MemoTable<Instant, double> {
 public:
  static constexpr std::size_t kCapacity = 256;
  MoonLatitudeTable() : MemoTable(kCapacity) {}
};

}  // namespace kirav::engine
