// The Chitrapaksha ayanamsa against Swiss Ephemeris's Lahiri (test-only reference), at the same
// TT: swe_get_ayanamsa_ex includes nutation unless SEFLG_NONUT is set, so the true value is
// compared with the first and the mean value with the second.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

double sweLahiri(double jdTT, int32 flags) {
  double ayanamsa = 0;
  char err[AS_MAXCH] = {0};
  EXPECT_GE(swe_get_ayanamsa_ex(jdTT, SEFLG_SWIEPH | flags, &ayanamsa, err), 0) << err;
  return ayanamsa;
}

TEST(AyanamsaAccuracy, ChitrapakshaMatchesSwissLahiriWithAndWithoutNutation) {
  testing::initSwissEphemeris();
  swe_set_sid_mode(SE_SIDM_LAHIRI, 0, 0);
  testing::WorstCase trueValue, meanValue;
  for (Instant t : testing::sweepInstants1900To2100(4321)) {
    const double jdTT = daysSinceJ2000TT(t) + 2451545.0;
    const auto at = [&] { return toIsoString(t); };
    trueValue.noteWith((getAyanamsa(t, "chitrapaksha") - sweLahiri(jdTT, 0)) * 3600, at);
    meanValue.noteWith((meanChitrapakshaAyanamsa(julianCenturiesTT(t)) - sweLahiri(jdTT, SEFLG_NONUT)) * 3600, at);
  }
  swe_set_sid_mode(SE_SIDM_FAGAN_BRADLEY, 0, 0);
  // The two sides differ in the nutation series (ours truncated) and in the precession from
  // J2000 (IAU 2006 against Vondrak 2011): about a hundredth of an arcsecond. Bars within 1.5
  // times the CI sweep's worst.
  testing::reportFigure("chitrapaksha true vs swe Lahiri", trueValue, "\"", testing::barFor(0.0185, 0.0195));
  testing::reportFigure("chitrapaksha mean vs swe Lahiri NONUT", meanValue, "\"", 0.014);
}

}  // namespace
}  // namespace kirav::engine
