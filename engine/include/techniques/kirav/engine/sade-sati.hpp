#pragma once
// Sade Sati: Saturn's passage through the 12th, 1st and 2nd signs from the natal Moon sign.
// The engine's search steps weekly and skips steps while Saturn is far from a boundary (the
// study layer's resumable search lives in packages/jyotish).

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

// The natal Moon sign as an integer 0..11, else RangeError "natalMoonRashi must be integer in
// [0, 11], got {value}".
int checkNatalMoonRashi(double natalMoonRashi);
// 1, 2, 3 for Saturn in the 12th, 1st, 2nd sign from the Moon; 0 outside the arc.
int sadeSatiPhase(int saturnSign, int moonSign);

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

}  // namespace kirav::engine
