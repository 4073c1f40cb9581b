#include "kirav/engine/varshaphala.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
constexpr Instant kBirth = 1'000'000'000'000;  // 2001-09-09T01:46:40Z
constexpr double kDay = 86'400'000;

TEST(Varshaphala, FirstReturnOfANewYearBirthIsAboutASiderealYearLater) {
  const Instant birth = utcInstant(1990, 1, 1, 6);
  const Instant r = solarReturnInstant(birth, 1);
  EXPECT_NEAR((r - birth) / kDay, 365.256, 0.05);
  EXPECT_NEAR(getSiderealSunLongitude(r), getSiderealSunLongitude(birth), 0.0002);
  const VarshaphalaResult v = computeVarshaphala(birth, 1, kDelhi);
  EXPECT_EQ(v.solarReturnInstant, r);
  EXPECT_EQ(v.sahams.size(), 27u);
  for (std::size_t i = 0; i < 27; ++i) EXPECT_EQ(v.sahams[i].first, ALL_SAHAM_NAMES[i]);
  // The muntha moves one sign a year from the natal lagna.
  const RashiChart natal = computeRashiChart(birth, kDelhi);
  EXPECT_EQ(v.muntha.rashi, (natal.lagna.rashi.index + 1) % 12);
  EXPECT_EQ(v.muntha.lord, GRAHA_NAMES[SIGN_LORDS[v.muntha.rashi]]);
  EXPECT_EQ(v.muntha.house, (v.muntha.rashi - v.varshaLagna.rashi.index + 12) % 12 + 1);
}

TEST(Varshaphala, SahamsSwapByNightAndAddThirtyOutsideTheArc) {
  // Lagna 100; Sun 10, Moon 50: Moon - Sun + Asc by day, Sun - Moon + Asc by night.
  const RashiChart c = fixture::chartAt(100, {10, 50, 200, 20, 250, 300, 150, 80, 260});
  const auto day = computeSahams(c, true);
  const auto night = computeSahams(c, false);
  // By day Y = Sun 10, X = Moon 50, Z = Asc 100 is not between (forward arc 90 > 40): +30.
  EXPECT_DOUBLE_EQ(day[0].second.longitude, 50 - 10 + 100 + 30);
  // By night X = Sun 10, Y = Moon 50: arc to Z 50 <= arc to X 320, so no 30.
  EXPECT_DOUBLE_EQ(night[0].second.longitude, 10 - 50 + 100);
  // Vivaha never swaps: Venus 300 - Saturn 150 + Asc 100, and Asc is not on the forward arc
  // from Saturn to Venus: +30.
  EXPECT_DOUBLE_EQ(day[5].second.longitude, night[5].second.longitude);
  EXPECT_DOUBLE_EQ(day[5].second.longitude, 280);
  // Yasas reads Punya: Jupiter - Punya + Asc.
  const double punya = day[0].second.longitude;
  const bool between = normalizeDegrees(100 - punya) <= normalizeDegrees(250 - punya);
  EXPECT_DOUBLE_EQ(day[2].second.longitude, normalizeDegrees(250 - punya + 100 + (between ? 0 : 30)));
  EXPECT_EQ(day[0].second.house, (day[0].second.rashi - 3 + 12) % 12 + 1);
}

TEST(Varshaphala, FiveFoldStrength) {
  ChartPlanet p;
  p.planet = "Sun";
  // On its debilitation point (190) the exaltation part is 0; on its exaltation (10) 20.
  p.longitude = 190;
  const double atDebilitation = panchavargeeyaBala(p);
  p.longitude = 10;
  const double atExaltation = panchavargeeyaBala(p);
  // Sun at 10 Mesha: lord Mars (friend group 0.5), term 6-12 Venus (0.25), drekkana 2nd from
  // Mesha: Simha (Sun, 1), navamsa floor(30/10)=3 Karka (Moon, 0.5).
  EXPECT_DOUBLE_EQ(atExaltation, (30 * 0.5 + 20 + 15 * 0.25 + 10 * 1 + 5 * 0.5) / 4);
  // Sun at 10 Tula: lord Venus 0.25, term 6-14 Mercury 0.25, drekkana Kumbha (Saturn) 0.25,
  // navamsa floor(570/10)=57 mod 12 = 9 Makara (Saturn) 0.25, uchcha 0.
  EXPECT_DOUBLE_EQ(atDebilitation, (30 * 0.25 + 0 + 15 * 0.25 + 10 * 0.25 + 5 * 0.25) / 4);
  p.longitude = std::nan("");
  EXPECT_EQ(fixture::failure([&] { panchavargeeyaBala(p); }), "RangeError: longitude must be a finite number, got NaN");
  p.planet = "Rahu";
  EXPECT_EQ(fixture::failure([&] { panchavargeeyaBala(p); }), "RangeError: Nodes are not year-lord candidates");
}

TEST(Varshaphala, TithiPraveshaRepeatsTheBirthTithiInTheSolarMonth) {
  for (int n = 1; n <= 9; ++n) {
    const TithiPraveshaResult r = computeTithiPravesha(kBirth, n, kDelhi);
    EXPECT_EQ(r.praveshTithi, r.natalTithi) << n;
    EXPECT_EQ(rashiIndex(getSiderealSunLongitude(r.praveshInstant)), rashiIndex(getSiderealSunLongitude(kBirth))) << n;
    EXPECT_LT(std::llabs(r.praveshInstant - solarReturnInstant(kBirth, n)), 31 * 86'400'000LL) << n;
  }
}

// Births through one month: where the first recurrence of the elongation falls in the wrong
// solar month, the neighbouring synodic month is taken, and the Sun's sign always matches.
TEST(Varshaphala, TithiPraveshaTakesTheNeighbouringMonthWhenNeeded) {
  int neighbour = 0;
  for (int day = 0; day < 30; ++day) {
    const Instant birth = utcInstant(1984, 4, 1) + day * 86'400'000LL + 7 * 3'600'000LL;
    const TithiPraveshaResult r = computeTithiPravesha(birth, 1, kDelhi);
    EXPECT_EQ(rashiIndex(getSiderealSunLongitude(r.praveshInstant)), rashiIndex(getSiderealSunLongitude(birth))) << day;
    if (std::llabs(r.praveshInstant - solarReturnInstant(birth, 1)) > 15 * 86'400'000LL) ++neighbour;
  }
  EXPECT_GT(neighbour, 0);
}

double sweSidereal(int body, Instant t) {
  testing::useOurDeltaT(t);
  return normalizeDegrees(testing::sweApparentLongitude(body, static_cast<double>(t)) - getAyanamsa(t));
}

// Root of f (wrapped degrees) near `guess`, by secant steps on Swiss Ephemeris longitudes.
template <class F>
double sweRoot(F f, double guess, double ratePerDay) {
  double t = guess;
  for (int i = 0; i < 30; ++i) {
    double d = std::fmod(f(static_cast<Instant>(t)) + 540, 360) - 180;
    if (std::fabs(d) < 1e-7) break;
    t -= d / ratePerDay * kDay;
  }
  return t;
}

TEST(Varshaphala, ReturnsMatchSwissEphemerisRoots) {
  testing::initSwissEphemeris();
  testing::WorstCase returns, praveshas;
  // KIRAV_LARGE_SWEEP=1: forty births, every one of nine returns.
  std::vector<Instant> births = {kBirth, utcInstant(1955, 3, 14, 20, 30), utcInstant(1987, 11, 30, 4)};
  if (testing::largeSweep())
    for (int i = 0; i < 37; ++i) births.push_back(utcInstant(1905, 1, 1) + i * 153'456'789'012LL);  // ~4.9 years
  const int step = testing::largeSweep() ? 1 : 4;
  for (Instant birth : births) {
    const double s0 = sweSidereal(SE_SUN, birth);
    const double e0 = normalizeDegrees(sweSidereal(SE_MOON, birth) - sweSidereal(SE_SUN, birth));
    for (int n = 1; n <= 9; n += step) {
      const Instant ours = solarReturnInstant(birth, n);
      const double root = sweRoot([&](Instant t) { return sweSidereal(SE_SUN, t) - s0; }, ours, 0.9856);
      const std::string at = "return " + std::to_string(n) + " of birth " + toIsoString(birth);
      returns.note((ours - root) / 60'000, at);
      const Instant p = computeTithiPravesha(birth, n, kDelhi).praveshInstant;
      const double proot = sweRoot(
          [&](Instant t) { return normalizeDegrees(sweSidereal(SE_MOON, t) - sweSidereal(SE_SUN, t)) - e0; }, p, 12.19);
      praveshas.note((p - proot) / 60'000, at);
    }
  }
  // Within 1.5 times the largest difference of the default births.
  testing::reportFigure("solar returns vs Swiss Ephemeris roots", returns, "min", 0.26);
  testing::reportFigure("Tithi Pravesha vs Swiss Ephemeris roots", praveshas, "min", 0.026);
}

}  // namespace
}  // namespace kirav::engine
