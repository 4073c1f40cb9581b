// Houses, lagna and graha placements against Swiss Ephemeris (test-only reference).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/houses.hpp"
#include "kirav/engine/kp.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

// Brings a difference of angles into -180 up to but not including 180, so that values on either
// side of 0 degrees compare as close: 359.9998 becomes 539.9998, then 179.9998, then -0.0002. fmod
// keeps the sign of its argument, so a negative remainder needs the extra turn.
double wrap180(double d) {
  double r = std::fmod(d + 180.0, 360.0);
  if (r < 0) r += 360.0;
  return r - 180.0;
}

// Milliseconds since 1970 for 1 January 1900 and 1 January 2100, both at 00:00 UTC; the random
// instants are drawn between them.
constexpr Instant k1900 = -2'208'988'800'000;
constexpr Instant k2100 = 4'102'444'800'000;

// Labels a worst case with the inputs that gave it, so that the frame can be found again.
std::string frameText(double ramc, double lat, double eps) {
  char text[80];
  std::snprintf(text, sizeof text, "ramc %.4f lat %.4f obliquity %.4f", ramc, lat, eps);
  return text;
}

std::string placeText(Instant t, const GeoLocation& loc) {
  char text[48];
  std::snprintf(text, sizeof text, " lat %.3f lon %.3f", loc.latitude, loc.longitude);
  return toIsoString(t) + text;
}

TEST(HousesAccuracy, AscendantMidheavenAndPlacidusMatchSwissFromTheSameSiderealTime) {
  // The fixed seed makes a build draw the same frames on each run, so a changed figure points to
  // changed code and not to other samples.
  std::mt19937_64 rng(11);
  // Latitudes stop at 66 degrees, just short of the polar circle at about 90 - 23.44 = 66.56,
  // beyond which some Placidus cusps do not exist.
  std::uniform_real_distribution<double> ramcs(0, 360), lats(-66, 66), years(-1, 1);
  const int n = testing::largeSweep() ? 100000 : 3000;
  testing::WorstCase asc, mc, placidus, porphyry;
  for (int i = 0; i < n; ++i) {
    const double ramc = ramcs(rng), lat = lats(rng), eps = lagnaObliquity(years(rng));
    const auto frame = [&] { return frameText(ramc, lat, eps); };
    // Swiss Ephemeris numbers cusps from 1 and leaves element 0 unused, hence 13 places and the k
    // + 1 below against our k. In ascmc, element 0 is the ascendant and 1 the midheaven.
    double cusps[13], ascmc[10];
    ASSERT_EQ(swe_houses_armc(ramc, lat, eps, 'P', cusps, ascmc), OK);
    // Differences are in degrees; the factor 3600 turns them into arc-seconds, the unit of the
    // bars.
    asc.noteWith(wrap180(tropicalAscendant(ramc, eps, lat) - ascmc[0]) * 3600, frame);
    mc.noteWith(wrap180(tropicalMidheaven(ramc, eps) - ascmc[1]) * 3600, frame);
    const auto ours = placidusCuspsTropical(ramc, eps, lat);
    for (int k = 0; k < 12; ++k)
      placidus.noteWith(wrap180(ours[k] - cusps[k + 1]) * 3600,
                        [&] { return "cusp " + std::to_string(k + 1) + " " + frame(); });
    // 'O' asks for Porphyry houses, which cut each quadrant between ascendant and midheaven into
    // three equal parts. This call overwrites the Placidus cusps, so those have to be compared
    // before it.
    ASSERT_EQ(swe_houses_armc(ramc, lat, eps, 'O', cusps, ascmc), OK);
    const auto sripati = sripatiCusps(tropicalAscendant(ramc, eps, lat), tropicalMidheaven(ramc, eps));
    for (int k = 0; k < 12; ++k)
      porphyry.noteWith(wrap180(sripati[k] - cusps[k + 1]) * 3600,
                        [&] { return "cusp " + std::to_string(k + 1) + " " + frame(); });
  }
  // The same formulas on both sides: the bars sit within 1.5 times the rounding noise measured
  // (the 100000-frame sweep meets a few frames with more), so any change of the formulas shows.
  testing::reportFigure("houses ascendant from RAMC", asc, "\"", testing::barFor(6e-10, 4.5e-9));
  testing::reportFigure("houses midheaven from RAMC", mc, "\"", 3e-10);
  testing::reportFigure("houses placidus cusps from RAMC", placidus, "\"", 4.5e-3);
  testing::reportFigure("houses sripati vs porphyry from RAMC", porphyry, "\"", testing::barFor(7.5e-10, 4.9e-9));
}

TEST(HousesAccuracy, AscendantEndToEndAgreesWithSwiss) {
  testing::initSwissEphemeris();
  std::mt19937_64 rng(12);
  std::uniform_int_distribution<Instant> times(k1900, k2100);
  std::uniform_real_distribution<double> lats(-66, 66), lons(-180, 180);
  // Near the polar circles the ascendant moves fast with the obliquity, so the 9" of
  // nutation in obliquity between its true and our mean value grows there: the band beyond 60
  // degrees of latitude has a bar of its own.
  testing::WorstCase worst, worstHigh;
  for (int i = 0; i < 1000; ++i) {
    const Instant t = times(rng);
    const GeoLocation loc{lats(rng), lons(rng), std::nullopt};
    // Gives Swiss Ephemeris our delta T for this instant, so the difference between the two models
    // of it stays out of the comparison. The setting is global to the library and must be renewed
    // for each instant.
    testing::useOurDeltaT(t);
    double cusps[13], ascmc[10];
    // The call takes a Julian day in Universal Time, and the flag 0 asks for tropical cusps. A
    // negative result means failure.
    ASSERT_GE(swe_houses_ex(testing::julianDayUtOf(static_cast<double>(t)), 0, loc.latitude, loc.longitude, 'P', cusps,
                            ascmc),
              0);
    // Without a model argument the frame uses the mean obliquity, which explains why the bars here
    // are far wider than in the true-lagna test.
    const LagnaFrame f = lagnaFrame(t, loc);
    (std::abs(loc.latitude) <= 60 ? worst : worstHigh).noteWith(wrap180(f.tropicalAscendantDeg - ascmc[0]) * 3600, [&] {
      return placeText(t, loc);
    });
  }
  // Puts the library's own delta T back, since the setting would otherwise carry over into later
  // tests in the same process.
  swe_set_delta_t_userdef(SE_DELTAT_AUTOMATIC);
  testing::reportFigure("ascendant vs swe_houses_ex to 60 deg", worst, "\"", 50.0);
  testing::reportFigure("ascendant vs swe_houses_ex 60-66 deg", worstHigh, "\"", 115.0);
}

// The "true" lagna: the true obliquity and the apparent sidereal time, as swe_houses_ex takes
// them (at our delta T), so the ascendant, the midheaven and the Placidus cusps agree closely.
// After 2050 Swiss Ephemeris changes to a long-term sidereal time of its own (our sidereal time
// stays within 0.003" of its before 2050 and departs to 2.4" by 2100): those years have a band
// of their own.
TEST(HousesAccuracy, TrueLagnaAscendantMidheavenAndCuspsMatchSwissHousesEx) {
  // 1 January 2050, 00:00 UTC, in milliseconds; it divides the two bands.
  constexpr Instant k2050 = 2'524'608'000'000;
  testing::initSwissEphemeris();
  std::mt19937_64 rng(14);
  std::uniform_int_distribution<Instant> times(k1900, k2100);
  std::uniform_real_distribution<double> lats(-66, 66), lons(-180, 180);
  const int n = testing::largeSweep() ? 20000 : 300;
  testing::WorstCase ascBands[2], mcBands[2], cuspBands[2];
  for (int i = 0; i < n; ++i) {
    const Instant t = times(rng);
    const GeoLocation loc{lats(rng), lons(rng), std::nullopt};
    testing::useOurDeltaT(t);
    double ref[13], ascmc[10];
    ASSERT_GE(
        swe_houses_ex(testing::julianDayUtOf(static_cast<double>(t)), 0, loc.latitude, loc.longitude, 'P', ref, ascmc),
        0);
    // The compared fields are tropical, so the ayanamsa named here is not what is being measured.
    const LagnaFrame f = lagnaFrame(t, loc, "lahiri", LagnaModel::True);
    const auto at = [&] { return placeText(t, loc); };
    // Keeping the bands apart matters because the later bars are hundreds of times wider; in one
    // band they would hide a regression before 2050.
    const int band = t < k2050 ? 0 : 1;
    testing::WorstCase &asc = ascBands[band], &mc = mcBands[band], &cusps = cuspBands[band];
    asc.noteWith(wrap180(f.tropicalAscendantDeg - ascmc[0]) * 3600, at);
    mc.noteWith(wrap180(f.tropicalMidheavenDeg - ascmc[1]) * 3600, at);
    // The ascendant and midheaven are noted before this point, so a place where Placidus has no
    // solution still counts for them. The throw comes before the loop, so no cusp of that place is
    // compared.
    try {
      const auto ours = placidusCuspsTropical(f.ramcDeg, f.obliquityDeg, f.latitudeDeg);
      for (int k = 0; k < 12; ++k)
        cusps.noteWith(wrap180(ours[k] - ref[k + 1]) * 3600,
                       [&] { return "cusp " + std::to_string(k + 1) + " " + at(); });
    } catch (const PanchangError&) {
      // Circumpolar for Placidus: Swiss Ephemeris falls back to Porphyry there.
    }
  }
  swe_set_delta_t_userdef(SE_DELTAT_AUTOMATIC);
  // Bars within 1.5 times the CI sweep's worst; the large sweep reaches closer to the polar
  // circles, where the ascendant moves fastest.
  testing::reportFigure("true lagna ascendant vs swe_houses_ex to 2050", ascBands[0], "\"",
                        testing::barFor(0.028, 0.13));
  testing::reportFigure("true lagna midheaven vs swe_houses_ex to 2050", mcBands[0], "\"", 0.011);
  testing::reportFigure("true lagna placidus cusps vs swe_houses_ex to 2050", cuspBands[0], "\"",
                        testing::barFor(0.028, 0.13));
  testing::reportFigure("true lagna ascendant vs swe_houses_ex 2050-2100", ascBands[1], "\"",
                        testing::barFor(5.7, 12.5));
  testing::reportFigure("true lagna midheaven vs swe_houses_ex 2050-2100", mcBands[1], "\"", testing::barFor(3.6, 4.0));
  testing::reportFigure("true lagna placidus cusps vs swe_houses_ex 2050-2100", cuspBands[1], "\"",
                        testing::barFor(9.5, 12.5));
}

TEST(HousesAccuracy, TheLagnaTypeReachesTheLagnaTheHousesAndTheKpCusps) {
  const Instant t = 1'700'000'000'000;
  const GeoLocation london{51.5, -0.12, std::nullopt};
  const LagnaFrame mean = lagnaFrame(t, london), truth = lagnaFrame(t, london, "lahiri", LagnaModel::True);
  EXPECT_EQ(lagnaFrame(t, london, "lahiri", LagnaModel::Mean).obliquityDeg, mean.obliquityDeg);
  // Guards the checks below: if both models gave the same frame, finding the true value in a
  // result would not show that the option had arrived.
  EXPECT_NE(mean.obliquityDeg, truth.obliquityDeg);
  // The API takes the type as text while lagnaFrame takes an enum. Equality is exact, with no
  // tolerance, because both paths must run the same calculation.
  EXPECT_EQ(computeLagna(t, london, "lahiri", "en", "true").siderealLongitude, truth.siderealAscendantDeg);
  EXPECT_EQ(computeLagna(t, london).siderealLongitude, mean.siderealAscendantDeg);
  const HouseTable houses = computeBhava(t, london, {"lahiri", "en", "placidus-kp", "true"});
  // Index 1 is the second house. Its cusp comes out of the Placidus solution, whereas the first is
  // simply the ascendant and would say less about the houses.
  EXPECT_EQ(houses.houses[1].cuspLongitude, houseTableOf(truth, "placidus-kp").houses[1].cuspLongitude);
  const RashiChart chart = computeRashiChart(t, london, {"lahiri", "en", "mean", "placidus-kp", "true"});
  EXPECT_EQ(chart.bhava.houses[2].cuspLongitude, houses.houses[2].cuspLongitude);
  EXPECT_EQ(computeKpCuspalSubLords(t, london, {"lahiri", "en", "mean", "true"})[1].longitude,
            houses.houses[1].cuspLongitude);
  EXPECT_EQ(computeChartBase(t, london, {"lahiri", "en", "mean", "whole-sign", "true"}).lagnaType, "true");
  // Cusps count from 0 here, so 9 is the tenth house, and its Sripati cusp is the midheaven
  // itself.
  EXPECT_EQ(computeSripatiLagna(t, london, "lahiri", "en", {true, "true"}).cusps->at(9), truth.siderealMidheavenDeg);
  // Names are matched exactly: "True" with a capital is refused, although "true" is accepted.
  for (auto bad : {"apparent", "True", ""}) {
    try {
      (void)computeLagna(t, london, "lahiri", "en", bad);
      ADD_FAILURE() << bad;
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), PanchangErrorCode::InvalidInput);
      EXPECT_EQ(std::string(e.what()), "unknown lagna type \"" + std::string(bad) + "\"; expected one of mean, true");
    }
    // The house system here is "equal", so a bad lagna type is refused in the chart call whether
    // or not Placidus cusps are wanted.
    EXPECT_THROW(computeRashiChart(t, london, {"lahiri", "en", "mean", "equal", bad}), PanchangError);
  }
}

// Distance in arc-seconds from a longitude to the nearest multiple of `span` degrees.
double boundaryDistanceArcsec(double l, double span) {
  // The longitude must not be negative, because fmod would keep the sign. With a span of 30, both
  // 29.999 and 30.001 are 0.001 degrees, or 3.6 arc-seconds, from the boundary.
  const double r = std::fmod(l, span);
  return std::min(r, span - r) * 3600;
}

TEST(HousesAccuracy, GrahaSignNakshatraAndPadaAgreeWithSwissAwayFromBoundaries) {
  testing::initSwissEphemeris();
  std::mt19937_64 rng(13);
  std::uniform_int_distribution<Instant> times(k1900, k2100);
  const int bodies[] = {SE_SUN, SE_MOON, SE_MARS, SE_MERCURY, SE_JUPITER, SE_VENUS, SE_SATURN, SE_MEAN_NODE};
  int compared = 0, skipped = 0;
  int differing = 0;
  std::string firstDiffering;
  const int births = testing::largeSweep() ? 5000 : 300;
  for (int i = 0; i < births; ++i) {
    const Instant t = times(rng);
    const PlanetaryPositions ours = computePlanetaryPositions(t, "lahiri");
    const double ayanamsa = getAyanamsa(t, "lahiri");
    // swe_calc expects Terrestrial Time, unlike swe_houses_ex, so delta T is added to the UT
    // Julian day, with its seconds divided by 86400 to make days.
    const double jdTT = testing::julianDayUtOf(static_cast<double>(t)) + deltaTSeconds(t) / 86400.0;
    for (int g = 0; g < 9; ++g) {
      double x[6];
      char err[AS_MAXCH];
      // There are nine grahas but eight bodies: indices 7 and 8 both read the mean node, and 8
      // takes the opposite point by adding 180 degrees below.
      const int body = bodies[std::min(g, 7)];
      // SEFLG_NOGDEFL leaves the gravitational deflection of light out of the reference position.
      ASSERT_GE(swe_calc(jdTT, body, SEFLG_SWIEPH | SEFLG_NOGDEFL, x, err), 0) << err;
      const double ref = normalizeDegrees(x[0] + (g == 8 ? 180.0 : 0.0) - ayanamsa);
      // The mean node formulas differ by up to 20" (see the positions sweep); the rest by
      // under 3".
      const double margin = g >= 7 ? 20.0 : 3.0;
      // One check covers all three divisions: a nakshatra is four padas and a rashi nine, so each
      // of their boundaries is a pada boundary too. Closer than the margin, a tiny difference in
      // longitude could change the index on one side only.
      if (boundaryDistanceArcsec(ref, PADA_SPAN) < margin) {
        ++skipped;
        continue;
      }
      const NakshatraInfo n = nakshatraInfo(ref);
      const bool agree = ours[g].rashi.index == rashiIndex(ref) && ours[g].nakshatra.index == n.index &&
                         ours[g].nakshatra.pada == n.pada;
      EXPECT_TRUE(agree) << ours[g].planet << " at " << toIsoString(t) << ": ours " << ours[g].rashi.index << "/"
                         << ours[g].nakshatra.index << "/" << ours[g].nakshatra.pada << ", reference "
                         << rashiIndex(ref) << "/" << n.index << "/" << n.pada;
      // The short circuit raises the counter only on a disagreement, and the old value 0 marks the
      // first one, whose graha and time are kept for the report.
      if (!agree && differing++ == 0) firstDiffering = ours[g].planet + " " + toIsoString(t);
      ++compared;
    }
  }
  // Compared and skipped add up to nine per birth, 2700 for the normal 300, so the printout shows
  // how much the margin removed.
  std::printf("graha sign/nakshatra/pada: %d compared, %d within the boundary margin\n", compared, skipped);
  // The bar is 0: away from the boundaries not one case may differ.
  testing::reportFigure(
      {"graha sign/nakshatra/pada differing", static_cast<double>(differing), "cases", 0.0, compared, firstDiffering});
}

}  // namespace
}  // namespace kirav::engine
