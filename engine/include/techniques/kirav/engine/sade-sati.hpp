#pragma once
// Sade Sati: Saturn's passage through the 12th, 1st and 2nd signs from the natal Moon sign.
// The engine's search steps weekly and skips steps while Saturn is far from a boundary; the
// study layer's search keeps a sign cache, tolerates longer retrograde gaps, splits the arc
// into phase intervals and runs as resumable steps so that it can yield every few ms.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

struct SadeSatiState {
  bool active = false;
  std::optional<int> phase;  // 1, 2, 3 for the 12th, 1st and 2nd sign from the Moon
  std::optional<Instant> currentArcStart, currentArcEnd, nextArcStart;
  bool operator==(const SadeSatiState&) const = default;
};

// RangeError "natalMoonRashi must be integer in [0, 11], got {value}"; INVALID_DATE for an
// instant outside 1900..2100. A boundary not found within the search range is null.
SadeSatiState computeSadeSati(double natalMoonRashi, Instant at, std::string_view ayanamsa = "lahiri");

// Saturn's sidereal longitude (VSOP87 apparent minus the ayanamsa), degrees [0, 360).
double saturnSiderealLongitude(Instant t, std::string_view ayanamsa = "lahiri");

struct SadeSatiInterval {
  Instant startDate = 0, endDate = 0;
  bool operator==(const SadeSatiInterval&) const = default;
};
struct SadeSatiPhaseTimeframe {
  std::optional<Instant> endDate;
  bool hasRetrogradeReturn = false;
  std::vector<SadeSatiInterval> intervals;
  int phase = 1;
  std::optional<Instant> startDate;
};
struct SadeSatiStudy {
  SadeSatiState state;
  std::vector<SadeSatiPhaseTimeframe> phaseTimeframes;  // phases 1, 2, 3
};

namespace application {

// Resumable study search: each step() does work until `deadline` (at least one unit) and
// returns true once the result is ready. The synchronous forms run it to the end.
class SadeSatiTask {
 public:
  enum class Goal { State, Study };
  SadeSatiTask(double natalMoonRashi, Instant at, Goal goal);
  // The phase timeframes of a state already known.
  SadeSatiTask(double natalMoonRashi, const SadeSatiState& known);
  ~SadeSatiTask();
  SadeSatiTask(SadeSatiTask&&) noexcept;
  bool step(std::chrono::steady_clock::time_point deadline);
  bool done() const;
  const SadeSatiStudy& result() const;  // only once done

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

SadeSatiState calculateSadeSati(double natalMoonRashi, Instant at);
std::vector<SadeSatiPhaseTimeframe> calculateSadeSatiPhaseTimeframes(double natalMoonRashi, const SadeSatiState& state);
SadeSatiStudy calculateSadeSatiStudy(double natalMoonRashi, Instant at);
// Slices of at most about 4 ms with `yieldBetween` called between them (it may throw to
// cancel).
SadeSatiStudy calculateSadeSatiStudyAsync(double natalMoonRashi, Instant at, const std::function<void()>& yieldBetween);

// Saturn's sidereal sign as the study layer reads it, through its bounded cache.
int cachedSaturnSign(Instant t);
void clearSaturnSignCache();
std::size_t saturnSignCacheSize();

}  // namespace application

}  // namespace kirav::engine
