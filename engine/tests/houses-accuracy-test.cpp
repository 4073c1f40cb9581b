// Houses, lagna and graha placements against Swiss Ephemeris (test-only reference).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/houses.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "swe-sky-reference.hpp"

#ifdef KIRAV_HAVE_SWE

namespace kirav::engine {
namespace {

double wrap180(double d) {
  double r = std::fmod(d + 180.0, 360.0);
  if (r < 0) r += 360.0;
  return r - 180.0;
}

constexpr Instant k1900 = -2'208'988'800'000;
constexpr Instant k2100 = 4'102'444'800'000;

TEST(HousesAccuracy, AscendantMidheavenAndPlacidusMatchSwissFromTheSameSiderealTime) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> ramcs(0, 360), lats(-66, 66), years(-1, 1);
  const int n = testing::largeSweep() ? 100000 : 3000;
  double worstAsc = 0, worstMc = 0, worstPlacidus = 0, worstPorphyry = 0;
  for (int i = 0; i < n; ++i) {
    const double ramc = ramcs(rng), lat = lats(rng), eps = lagnaObliquity(years(rng));
    double cusps[13], ascmc[10];
    ASSERT_EQ(swe_houses_armc(ramc, lat, eps, 'P', cusps, ascmc), OK);
    worstAsc = std::max(worstAsc, std::abs(wrap180(tropicalAscendant(ramc, eps, lat) - ascmc[0])) * 3600);
    worstMc = std::max(worstMc, std::abs(wrap180(tropicalMidheaven(ramc, eps) - ascmc[1])) * 3600);
    const auto ours = placidusCuspsTropical(ramc, eps, lat);
    for (int k = 0; k < 12; ++k)
      worstPlacidus = std::max(worstPlacidus, std::abs(wrap180(ours[k] - cusps[k + 1])) * 3600);
    ASSERT_EQ(swe_houses_armc(ramc, lat, eps, 'O', cusps, ascmc), OK);
    const auto sripati = sripatiCusps(tropicalAscendant(ramc, eps, lat), tropicalMidheaven(ramc, eps));
    for (int k = 0; k < 12; ++k)
      worstPorphyry = std::max(worstPorphyry, std::abs(wrap180(sripati[k] - cusps[k + 1])) * 3600);
  }
  std::printf(
      "vs swe_houses_armc over %d frames, |lat| <= 66: asc %.2e\", mc %.2e\", placidus %.2e\", "
      "porphyry/sripati %.2e\"\n",
      n, worstAsc, worstMc, worstPlacidus, worstPorphyry);
  EXPECT_LT(worstAsc, 0.01);
  EXPECT_LT(worstMc, 0.01);
  EXPECT_LT(worstPlacidus, 0.01);
  EXPECT_LT(worstPorphyry, 0.01);
}

TEST(HousesAccuracy, AscendantEndToEndWithinOneArcMinuteOfSwiss) {
  testing::initSwissEphemeris();
  std::mt19937_64 rng(12);
  std::uniform_int_distribution<Instant> times(k1900, k2100);
  std::uniform_real_distribution<double> lats(-66, 66), lons(-180, 180);
  // Near the polar circles the ascendant moves fast with the obliquity, so the 9" of
  // nutation in obliquity between its true and our mean value grows there; 60" holds to 60
  // degrees of latitude and the band beyond is reported.
  double worst = 0, worstHigh = 0;
  for (int i = 0; i < 1000; ++i) {
    const Instant t = times(rng);
    const GeoLocation loc{lats(rng), lons(rng), std::nullopt};
    testing::useOurDeltaT(t);
    double cusps[13], ascmc[10];
    ASSERT_GE(swe_houses_ex(testing::julianDayUtOf(static_cast<double>(t)), 0, loc.latitude, loc.longitude, 'P', cusps,
                            ascmc),
              0);
    const LagnaFrame f = lagnaFrame(t, loc);
    const double e = std::abs(wrap180(f.tropicalAscendantDeg - ascmc[0])) * 3600;
    (std::abs(loc.latitude) <= 60 ? worst : worstHigh) = std::max(std::abs(loc.latitude) <= 60 ? worst : worstHigh, e);
  }
  swe_set_delta_t_userdef(SE_DELTAT_AUTOMATIC);
  std::printf("ascendant vs swe_houses_ex (its true obliquity): worst %.2f\" to 60 degrees, %.2f\" at 60-66\n", worst,
              worstHigh);
  EXPECT_LT(worst, 60.0);
}

// Distance in arc-seconds from a longitude to the nearest multiple of `span` degrees.
double boundaryDistanceArcsec(double l, double span) {
  const double r = std::fmod(l, span);
  return std::min(r, span - r) * 3600;
}

TEST(HousesAccuracy, GrahaSignNakshatraAndPadaAgreeWithSwissAwayFromBoundaries) {
  testing::initSwissEphemeris();
  std::mt19937_64 rng(13);
  std::uniform_int_distribution<Instant> times(k1900, k2100);
  const int bodies[] = {SE_SUN, SE_MOON, SE_MARS, SE_MERCURY, SE_JUPITER, SE_VENUS, SE_SATURN, SE_MEAN_NODE};
  int compared = 0, skipped = 0;
  const int births = testing::largeSweep() ? 5000 : 300;
  for (int i = 0; i < births; ++i) {
    const Instant t = times(rng);
    const PlanetaryPositions ours = computePlanetaryPositions(t, "lahiri");
    const double ayanamsa = getAyanamsa(t, "lahiri");
    const double jdTT = testing::julianDayUtOf(static_cast<double>(t)) + deltaTSeconds(t) / 86400.0;
    for (int g = 0; g < 9; ++g) {
      double x[6];
      char err[AS_MAXCH];
      const int body = bodies[std::min(g, 7)];
      ASSERT_GE(swe_calc(jdTT, body, SEFLG_SWIEPH | SEFLG_NOGDEFL, x, err), 0) << err;
      const double ref = normalizeDegrees(x[0] + (g == 8 ? 180.0 : 0.0) - ayanamsa);
      // The mean node formulas differ by up to 20" (see the positions sweep); the rest by
      // under 3".
      const double margin = g >= 7 ? 20.0 : 3.0;
      if (boundaryDistanceArcsec(ref, PADA_SPAN) < margin) {
        ++skipped;
        continue;
      }
      const NakshatraInfo n = nakshatraInfo(ref);
      EXPECT_EQ(ours[g].rashi.index, rashiIndex(ref)) << ours[g].planet << " at " << t;
      EXPECT_EQ(ours[g].nakshatra.index, n.index) << ours[g].planet << " at " << t;
      EXPECT_EQ(ours[g].nakshatra.pada, n.pada) << ours[g].planet << " at " << t;
      ++compared;
    }
  }
  std::printf("graha sign/nakshatra/pada: %d compared, %d within the boundary margin\n", compared, skipped);
}

}  // namespace
}  // namespace kirav::engine

#endif
