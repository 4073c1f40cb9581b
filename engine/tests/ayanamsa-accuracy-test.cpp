// The Chitrapaksha ayanamsa against Swiss Ephemeris's Lahiri (test-only reference), at the same
// TT: swe_get_ayanamsa_ex includes nutation unless SEFLG_NONUT is set, so the true value is
// compared with the first and the mean value with the second.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/dasha.hpp"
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

// Ten births from 1905 to 2095: the balance of the first Vimshottari mahadasha with our Moon on
// "chitrapaksha" against the Swiss Ephemeris Moon on its Lahiri (true). A Moon 1" off moves a
// 20-year balance by 3.7 hours, so this is the two Moons' difference: ours sits 0.1" to 1.5"
// ahead at these births (our truncated lunar longitude series), 1.8 hours at worst, in 2049.
TEST(AyanamsaAccuracy, VimshottariBalancesOnChitrapakshaMatchSwissLahiri) {
  testing::initSwissEphemeris();
  swe_set_sid_mode(SE_SIDM_LAHIRI, 0, 0);
  const Instant births[] = {-2'045'000'000'000, -1'520'000'000'000, -1'000'000'000'000, -480'000'000'000,
                            41'000'000'000,     560'000'000'000,    1'080'000'000'000,  1'600'000'000'000,
                            2'500'000'000'000,  3'950'000'000'000};
  testing::WorstCase balance;
  std::printf("  birth                      first lord  ours (end)                 swe (end)          hours\n");
  for (Instant birth : births) {
    const double jdTT = daysSinceJ2000TT(birth) + 2451545.0;
    const double moon =
        normalizeDegrees(testing::sweApparentLongitude(SE_MOON, static_cast<double>(birth)) - sweLahiri(jdTT, 0));
    const DashaResult ours = computeVimshottariDashaFromBirth(birth, "chitrapaksha", birth);
    const DashaResult swe = computeVimshottariDasha(birth, moon, birth);
    ASSERT_EQ(ours.mahaDashas[0].lord, swe.mahaDashas[0].lord) << toIsoString(birth);
    const double hours =
        static_cast<double>(ours.mahaDashas[0].endDate - swe.mahaDashas[0].endDate) / static_cast<double>(kHourMs);
    std::printf("  %s   %-10s  %s   %s  %+.3f\n", toIsoString(birth).c_str(), ours.mahaDashas[0].lord.c_str(),
                toIsoString(ours.mahaDashas[0].endDate).c_str(), toIsoString(swe.mahaDashas[0].endDate).c_str(), hours);
    balance.noteWith(hours, [&] { return toIsoString(birth); });
  }
  swe_set_sid_mode(SE_SIDM_FAGAN_BRADLEY, 0, 0);
  testing::reportFigure("vimshottari balance, chitrapaksha vs swe Lahiri Moon", balance, " h", 2.75);
}

}  // namespace
}  // namespace kirav::engine
