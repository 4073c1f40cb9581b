#pragma once
// Interpolated Sun and Moon longitudes for work that evaluates them thousands of times a day.
// The Moon is served from 4-day blocks of 10 Chebyshev nodes, the Sun from 8-day blocks of 8,
// by barycentric interpolation of the unwrapped series values. The blocks are shared by every
// cache object of a thread (one table per body, at most 1024 blocks, emptied when full); each
// object subtracts its own ayanamsa and keeps its own hit and miss counts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

class EphemerisCache {
 public:
  static constexpr int64_t kMoonBlockMs = 345'600'000;
  static constexpr int64_t kSunBlockMs = 691'200'000;
  static constexpr int kMoonNodes = 10;
  static constexpr int kSunNodes = 8;
  static constexpr std::size_t kMaxBlocks = 1024;

  // An unlisted type raises INVALID_AYANAMSA.
  explicit EphemerisCache(std::string_view type = kDefaultAyanamsa);

  double getMoon(Instant t);          // sidereal, degrees [0, 360)
  double getSun(Instant t);           // sidereal, degrees [0, 360)
  double getTropicalMoon(Instant t);  // apparent tropical, degrees [0, 360)
  double getTropicalSun(Instant t);

  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }
  // Interpolant blocks held by this thread's shared tables (Moon + Sun).
  std::size_t size() const;

  // Empties this thread's shared tables (tests and benchmarks).
  static void clearShared();

 private:
  std::string type_;
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
};

}  // namespace kirav::engine
