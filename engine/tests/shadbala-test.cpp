/*
 * Checks the strength points of the seven grahas and of the twelve houses. The single components
 * come first, at inputs whose answers can be worked out by hand; then whole charts are computed
 * and their parts added up or rebuilt from the chart base. Grahas are addressed by index 0 to 6
 * throughout, so the engine's tables, the chart's planets and the expected arrays here must all
 * keep the same order.
 */
#include "kirav/engine/shadbala.hpp"

#include <gtest/gtest.h>

#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/vargas.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kBirth = 1'000'000'000'000;  // 2001-09-09T01:46:40Z
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

TEST(Shadbala, UchchaIsFullAtDeepExaltationAndNilOpposite) {
  for (int g = 0; g < 7; ++g) {
    EXPECT_DOUBLE_EQ(uchchaBala(g, DEEP_EXALTATION_LONGITUDE[g]), 60) << g;
    // Strength falls evenly with distance from the exaltation point, (180 − distance) / 3, so 90
    // degrees away gives 30. The sum can pass 360, so the function has to fold the angle.
    EXPECT_NEAR(uchchaBala(g, DEEP_EXALTATION_LONGITUDE[g] + 180), 0, 1e-12) << g;
    EXPECT_DOUBLE_EQ(uchchaBala(g, DEEP_EXALTATION_LONGITUDE[g] + 90), 30) << g;
  }
}

TEST(Shadbala, NathonnathaByHourOfBirth) {
  // An even twelve-hour day makes the sums simple: the Sun's value is 60 * (1 − hours from noon /
  // 12). Three hours after sunset is nine from noon, which gives 15, and the Moon's value is the
  // remainder to 60.
  const Instant rise = 1'000'000'000'000, set = rise + 12 * 3'600'000;
  const Instant noon = rise + 6 * 3'600'000, midnight = noon + 12 * 3'600'000;
  struct Case {
    Instant at;
    double sun, moon;
  } cases[] = {
      {noon, 60, 0}, {midnight, 0, 60}, {rise, 30, 30}, {noon + 3 * 3'600'000, 45, 15}, {set + 3 * 3'600'000, 15, 45},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(nathonnathaBala(graha::Sun, c.at, rise, set), c.sun);
    EXPECT_DOUBLE_EQ(nathonnathaBala(graha::Jupiter, c.at, rise, set), c.sun);
    EXPECT_DOUBLE_EQ(nathonnathaBala(graha::Moon, c.at, rise, set), c.moon);
    EXPECT_DOUBLE_EQ(nathonnathaBala(graha::Saturn, c.at, rise, set), c.moon);
    EXPECT_DOUBLE_EQ(nathonnathaBala(graha::Mercury, c.at, rise, set), 60);
  }
}

TEST(Shadbala, PakshaFollowsTheElongation) {
  for (int g = 0; g < 7; ++g) {
    // Benefics gain a third of the folded elongation and the others get 60 minus that, so the two
    // groups meet at 30 when the elongation is 90.
    const bool benefic = g == 1 || g == 3 || g == 4 || g == 5;
    EXPECT_DOUBLE_EQ(pakshaBala(g, 200, 20), benefic ? 60 : 0) << g;  // full Moon
    EXPECT_DOUBLE_EQ(pakshaBala(g, 20, 20), benefic ? 0 : 60) << g;   // new Moon
    EXPECT_DOUBLE_EQ(pakshaBala(g, 290, 20), 30) << g;                // elongation 270 folds to 90
  }
}

TEST(Shadbala, AspectWeights) {
  // Offsets count signs from the graha's own, starting at 0, so 6 is the seventh sign. The weights
  // are exact binary fractions, which is why they can be compared without a tolerance.
  const struct {
    int graha, offset;
    double weight;
  } cases[] = {{graha::Sun, 6, 1},        {graha::Sun, 3, 0},        {graha::Mars, 3, 0.5},    {graha::Mars, 7, 0.5},
               {graha::Jupiter, 4, 0.75}, {graha::Jupiter, 8, 0.75}, {graha::Saturn, 2, 0.25}, {graha::Saturn, 9, 0.25},
               {graha::Saturn, 3, 0},     {graha::Venus, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(aspectWeight(c.graha, c.offset), c.weight) << c.graha << "/" << c.offset;
}

TEST(Shadbala, ComponentsAddUpAndBhavaBalaBuildsOnThem) {
  const ShadbalaResult s = computeShadbala(kBirth, kDelhi);
  const RashiChart chart = computeRashiChart(kBirth, kDelhi);
  for (int g = 0; g < 7; ++g) {
    const GrahaStrength& x = s[g];
    // A negative drik is reported as it is but counts as zero in the sum.
    EXPECT_DOUBLE_EQ(x.total, x.sthana + x.dig + x.kala + x.chesta + x.naisargika + std::max(0.0, x.drik));
    EXPECT_EQ(x.naisargika, NAISARGIKA_BALA[g]);
    EXPECT_GE(x.dig, 0);
    EXPECT_LE(x.dig, 60);
    // The first two grahas have a fixed value and a retrograde one gets the full 60; direct motion
    // is not pinned here.
    if (g <= 1) {
      EXPECT_EQ(x.chesta, 30);
    } else if (chart.planets[g].isRetrograde) {
      EXPECT_EQ(x.chesta, 60);
    }
  }
  const BhavaBalaResult b = computeBhavaBala(kBirth, kDelhi);
  constexpr double kDik[12] = {60, 40, 20, 0, 5, 10, 15, 20, 25, 30, 40, 50};
  for (int h = 0; h < 12; ++h) {
    const BhavaStrength& x = b.houses[h];
    EXPECT_EQ(x.dik, kDik[h]);
    EXPECT_GE(x.drik, 0);
    // A house takes the whole total of the graha ruling the sign on it, so an error in any graha
    // component carries over into the houses.
    EXPECT_DOUBLE_EQ(x.bhavadhipati, s[SIGN_LORDS[chart.bhava.houses[h].rashi.index]].total);
    EXPECT_DOUBLE_EQ(x.total, x.bhavadhipati + x.dik + x.drik + x.sthana);
  }
  const auto j = toJson(s);
  EXPECT_EQ(j.size(), 7u);
  EXPECT_TRUE(j["Saturn"].contains("drik"));
  EXPECT_EQ(toJson(b)["houses"].size(), 12u);
}

// Sthana and dig rebuilt from their definitions: uchcha, the seven-varga dignity points, the
// odd/even signs of D1 and D9, the drekkana of strength; dig from the start of the sign of the
// graha's strong house.
TEST(Shadbala, SthanaAndDigFromTheirParts) {
  const ChartBase base = computeChartBase(kBirth, kDelhi);
  const RashiChart d1 = assembleRashiChart(base, "whole-sign");
  // The result and the rebuilt parts share one base and one chart, so a mismatch can only come
  // from the scoring and not from the positions.
  const ShadbalaResult s = shadbalaOf(base, d1);
  const auto points = [](std::string_view d) {
    return d == "exalted" || d == "moolatrikona" ? 45.0
           : d == "own"                          ? 30.0
           : d == "friend"                       ? 15.0
           : d == "neutral"                      ? 7.5
           : d == "enemy"                        ? 3.75
                                                 : 1.875;
  };
  constexpr int kDrekkana[7] = {0, 2, 0, 1, 0, 2, 1};
  constexpr int kDigHouse[7] = {10, 4, 10, 1, 1, 4, 7};
  for (int g = 0; g < 7; ++g) {
    const ChartPlanet& p = d1.planets[g];
    // The birth chart is the first of the seven vargas; the loop adds the other six.
    double sapta = points(computeDignity(GRAHA_NAMES[g], p.rashi.index));
    for (auto id : {"D2", "D3", "D7", "D9", "D12", "D30"})
      sapta += points(computeDignity(GRAHA_NAMES[g], divisionalChartOf(base, id).planets[g].rashi.index));
    const int d9 = divisionalChartOf(base, "D9").planets[g].rashi.index;
    const bool femaleSigns = g == graha::Moon || g == graha::Venus;
    // Sign indices start at 0, so an odd index is an even-numbered sign. Moon and Venus score
    // there and the others in the odd-numbered signs: at index 3 the Moon gets 15 and the Sun
    // nothing. D1 and D9 are scored separately, for 30 at most.
    const double ojha = ((p.rashi.index % 2 == 1) == femaleSigns ? 15 : 0) + ((d9 % 2 == 1) == femaleSigns ? 15 : 0);
    // Each ten degrees of a sign is one drekkana: 17 degrees gives 1, which scores only for the
    // grahas listed with 1.
    const double drek = static_cast<int>(p.degreeInRashi / 10) == kDrekkana[g] ? 15 : 0;
    EXPECT_NEAR(s[g].sthana, uchchaBala(g, p.longitude) + sapta + ojha + drek, 1e-9) << GRAHA_NAMES[g];
    // With the lagna in sign 9 and strong house 10, the point is sign (9 + 10 − 1) % 12 = 6, or
    // 180 degrees. The distance is then folded to at most 180, so the result runs from 60 down to
    // 0.
    double d = std::fabs(p.longitude - 30.0 * ((d1.lagna.rashi.index + kDigHouse[g] - 1) % 12));
    if (d > 180) d = 360 - d;
    EXPECT_NEAR(s[g].dig, (180 - d) / 3, 1e-9) << GRAHA_NAMES[g];
  }
}

TEST(Shadbala, MaleficAspectsGiveNegativeDrikButNoLossInTheTotal) {
  // Search a few charts for a graha whose drik is negative: the total must not count it.
  bool seen = false;
  // Up to 40 charts nine days apart, nearly a year of positions. The search ends with the first
  // chart that has a negative drik, and the final check fails if none turned up.
  for (int i = 0; i < 40 && !seen; ++i) {
    const ShadbalaResult s = computeShadbala(kBirth + i * 9 * 86'400'000LL, kDelhi);
    for (const GrahaStrength& x : s)
      if (x.drik < 0) {
        seen = true;
        EXPECT_DOUBLE_EQ(x.total, x.sthana + x.dig + x.kala + x.chesta + x.naisargika);
      }
  }
  EXPECT_TRUE(seen);
}

TEST(Shadbala, PolarDayRaisesTheSunriseErrorWhileAshtakavargaNeedsNone) {
  const GeoLocation north{75, 20, std::nullopt};
  // At 75 degrees north the Sun does not set in late June, so there is no sunrise for the
  // time-based strengths to start from. The error must reach the caller from both functions.
  const Instant midsummer = utcInstant(2020, 6, 21, 12);
  EXPECT_EQ(fixture::failure([&] { computeShadbala(midsummer, north); }).substr(0, 10), "NO_SUNRISE");
  EXPECT_EQ(fixture::failure([&] { computeBhavaBala(midsummer, north); }).substr(0, 10), "NO_SUNRISE");
  EXPECT_EQ(fixture::failure([&] { computeShadbala(utcInstant(1850, 1, 1), kDelhi); }).substr(0, 12), "INVALID_DATE");
  EXPECT_EQ(fixture::failure([&] {
              computeShadbala(kBirth, {95, 0, std::nullopt});
            }).substr(0, 16),
            "INVALID_LATITUDE");
}

}  // namespace
}  // namespace kirav::engine
