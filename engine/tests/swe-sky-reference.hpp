#pragma once
// Swiss Ephemeris as an outside reference for the rise/set, phase and eclipse tests: always
// at our own delta T, always from its ephemeris files (a silent fall-back to the Moshier
// theory would make the comparison meaningless).

#include <swephexp.h>

#include <gtest/gtest.h>

#include "kirav/engine/time-scales.hpp"
#include "sweep-figures.hpp"

namespace kirav::engine::testing {

inline void initSwissEphemeris() {
  static bool done = [] {
    swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
    return true;
  }();
  (void)done;
}

inline double julianDayUtOf(double ms) { return ms / 86400000.0 + 2440587.5; }
inline double msOfJulianDayUt(double jd) { return (jd - 2440587.5) * 86400000.0; }

// Uses our delta T at `ms` for every following Swiss Ephemeris call.
inline void useOurDeltaT(Instant ms) { swe_set_delta_t_userdef(deltaTSeconds(ms) / 86400.0); }

// Apparent tropical longitude of `body` at our TT for the UTC instant; checks the ephemeris
// files were used.
inline double sweApparentLongitude(int body, double ms) {
  const auto t = static_cast<Instant>(ms);
  const double jdTT = julianDayUtOf(ms) + deltaTSeconds(t) / 86400.0;
  double xx[6];
  char serr[AS_MAXCH];
  const int32 flags = swe_calc(jdTT, body, SEFLG_SWIEPH, xx, serr);
  EXPECT_TRUE(flags >= 0 && (flags & SEFLG_SWIEPH)) << serr;
  return xx[0];
}

}  // namespace kirav::engine::testing
