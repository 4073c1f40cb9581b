/*
 * Finds when Saturn, by sidereal longitude, stands in the sign before, the same sign as, or the
 * sign after a natal Moon sign, and where that stretch begins and ends. computeSadeSati checks its
 * input and takes the phase at the given instant. Outside the arc it searches forward for the next
 * entry; inside, it searches both ways for the edges. Both searches sample weekly, pass over weeks
 * in which no edge can be reached, then narrow the answer to a day.
 */
#include "kirav/engine/sade-sati.hpp"

#include <cmath>
#include <deque>
#include <mutex>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

namespace {

constexpr int64_t kWeek = 7 * kDayMs;

// Weekly steps that may be skipped: Saturn moves at most 0.2 degrees a day.
int skipSteps(double saturn, int moonSign) {
  // The arc runs from the start of the sign before the Moon to the end of the sign after it: for
  // Moon sign 0 the edges are 330 and 60 degrees.
  const double boundaries[2] = {30.0 * ((moonSign + 11) % 12), 30.0 * ((moonSign + 2) % 12)};
  double d = 360;
  for (double b : boundaries) {
    double x = std::fabs(saturn - b);
    if (x > 180) x = 360 - x;
    d = std::min(d, x);
  }
  // A week covers at most 7 * 0.2 = 1.4 degrees. With the nearer edge 10 degrees away, ceil(7.14)
  // - 1 gives 7 skips, at most 9.8 degrees.
  return std::max(0, static_cast<int>(std::ceil(d / 1.4)) - 1);
}

struct EngineSearch {
  int moon;
  std::string_view ayanamsa;
  double longitude(Instant t) const { return saturnSiderealLongitude(t, ayanamsa); }
  bool inArc(Instant t) const { return sadeSatiPhase(rashiIndex(longitude(t)), moon) != 0; }

  std::optional<Instant> nextEntry(Instant from) const {
    Instant lastOutside = from;
    int skip = skipSteps(longitude(from), moon);
    for (int64_t i = 1; i <= 10950 / 7; ++i) {
      const Instant t = from + i * kWeek;
      if (skip > 0) {
        --skip;
        lastOutside = t;
        continue;
      }
      const double l = longitude(t);
      if (sadeSatiPhase(rashiIndex(l), moon) != 0) {
        Instant lo = lastOutside, hi = t;
        // hi stays inside the arc and lo outside, so a 7-day gap is halved three times and hi lies
        // less than a day after the crossing.
        while (hi - lo > kDayMs) {
          const Instant mid = lo + (hi - lo) / 2;
          (inArc(mid) ? hi : lo) = mid;
        }
        return hi;
      }
      lastOutside = t;
      skip = skipSteps(l, moon);
    }
    return std::nullopt;
  }

  // direction +1: the first day outside after the arc; -1: the first day of the arc.
  std::optional<Instant> boundary(Instant from, int direction, int64_t rangeDays) const {
    Instant lastIn = from;
    int64_t outsideDays = 0;
    int skip = skipSteps(longitude(from), moon);
    // The caller must start inside the arc; skipped weeks keep the last sampled membership.
    bool member = true;
    for (int64_t i = 1; i * 7 <= rangeDays; ++i) {
      const Instant t = from + direction * i * kWeek;
      if (skip > 0) {
        --skip;
      } else {
        const double l = longitude(t);
        member = sadeSatiPhase(rashiIndex(l), moon) != 0;
        skip = skipSteps(l, moon);
      }
      if (member) {
        lastIn = t;
        outsideDays = 0;
        continue;
      }
      outsideDays += 7;
      // The arc ends after 13 weeks outside (91 days). A shorter retrograde exit is bridged, since
      // re-entry resets the count.
      if (outsideDays < 90) continue;
      for (int k = 1; k <= 14; ++k) {
        const Instant x = lastIn + direction * k * kDayMs;
        if (!inArc(x)) return direction > 0 ? x : x + kDayMs;
      }
      return std::nullopt;
    }
    return std::nullopt;
  }
};

}  // namespace

int checkNatalMoonRashi(double v) {
  if (!(std::isfinite(v) && std::trunc(v) == v && v >= 0 && v <= 11))
    throw RangeError("natalMoonRashi must be integer in [0, 11], got " + runtime::numberToString(v));
  return static_cast<int>(v);
}

int sadeSatiPhase(int saturnSign, int moonSign) {
  // Adding 12 keeps the remainder non-negative: Saturn in sign 0 with the Moon in sign 11 gives 1,
  // phase 3.
  switch ((saturnSign - moonSign + 12) % 12) {
    case 11:
      return 1;
    case 0:
      return 2;
    case 1:
      return 3;
    default:
      return 0;
  }
}

double saturnSiderealLongitude(Instant t, std::string_view ayanamsa) {
  return normalizeDegrees(planetLongitude(Planet::Saturn, t) - getAyanamsa(t, ayanamsa));
}

SadeSatiState computeSadeSati(double natalMoonRashi, Instant at, std::string_view ayanamsa) {
  const int moon = checkNatalMoonRashi(natalMoonRashi);
  validateDate(at);
  checkAyanamsaType(ayanamsa);
  const EngineSearch s{moon, ayanamsa};
  SadeSatiState r;
  const int phase = sadeSatiPhase(rashiIndex(s.longitude(at)), moon);
  if (phase == 0) {
    r.nextArcStart = s.nextEntry(at);
    return r;
  }
  r.active = true;
  r.phase = phase;
  r.currentArcStart = s.boundary(at, -1, 4380);
  r.currentArcEnd = s.boundary(at, +1, 10950);
  return r;
}

}  // namespace kirav::engine
