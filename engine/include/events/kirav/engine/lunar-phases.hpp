#pragma once
// Moon-Sun elongation searches: new and full moons, quarters, and the new moons that bound an
// instant (the lunar month).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {

inline constexpr double kSynodicMonthDays = 29.530588853;
inline constexpr double kSynodicMonthMs = 2'551'442'876.8992;
inline constexpr double kMeanElongationDegPerDay = 12.190749117535045;
inline constexpr double kMeanElongationDegPerMs = 1.4109663330480378e-7;

// Tropical longitude functions (degrees) a caller may substitute for the exact series, e.g.
// an interpolating cache.
struct LongitudeFunctions {
  std::function<double(Instant)> moon;
  std::function<double(Instant)> sun;
};

// (Moon - Sun) apparent longitude in [0, 360): the exact series, or `fns` when given.
double elongationAt(Instant t, const LongitudeFunctions* fns = nullptr);

// First instant at or after `start`, within `windowDays`, where the elongation equals
// `targetDegrees`; nullopt if none. Secant search, memoised per (target, start, window).
std::optional<Instant> findElongation(double targetDegrees, Instant start, double windowDays);

struct LunarQuarterTime {
  int quarter;  // 0 new, 1 first quarter, 2 full, 3 last quarter
  Instant time;
};
// The next quarter after `t`; SEARCH_DIVERGED "no lunar quarter found within 12 days of {ISO}"
// when the search fails.
LunarQuarterTime nextLunarQuarter(Instant t);

struct BoundingNewMoons {
  Instant prev;  // prev <= t
  Instant next;  // t < next
  bool operator==(const BoundingNewMoons&) const = default;
};
BoundingNewMoons boundingNewMoons(Instant t);

// Per-request holder of the last 4 bounding pairs.
class NewMoonCache {
 public:
  BoundingNewMoons bounding(Instant t);
  int hits() const { return hits_; }
  int misses() const { return misses_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<BoundingNewMoons> entries_;
  int hits_ = 0;
  int misses_ = 0;
};

struct LunarQuarterEntry {
  std::string phase;  // "new", "first_quarter", "full", "last_quarter"
  Instant time;
};

// The quarters with time in [start, end]. Both ends must lie in 1900..2100 (INVALID_DATE);
// start > end is a RangeError.
std::vector<LunarQuarterEntry> computeMoonPhasesInRange(Instant start, Instant end);
inline std::vector<LunarQuarterEntry> getMoonPhasesInRange(Instant start, Instant end) {
  return computeMoonPhasesInRange(start, end);
}

struct YearTableOptions {
  Timezone timezone;  // whose calendar year is listed; absent: the system's zone
};
// The quarters of the local calendar year. `year` must be an integer (RangeError "year must be
// integer, got {year}") and the year's span must lie in the supported window.
std::vector<LunarQuarterEntry> computeMoonPhasesForYear(double year, const YearTableOptions& options = {});

// Checks a table year and gives the supported span of its local calendar year.
InstantSpan yearTableSpan(double year, const Timezone& zone);

// Empties the elongation search memo (benchmarks use it for cold runs).
void clearElongationMemo();

// Text of quarter 0..3.
const char* lunarQuarterName(int quarter);

}  // namespace kirav::engine
