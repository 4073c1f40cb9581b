/*
 * Checks planet positions, retrograde flags, lunar nodes and planet keys by properties and known
 * dates. Positions pass through a memo that outlives a single call, so two tests cover what
 * repeated calls and a full memo may do to the values. The retrograde flag is tied back to
 * planetLongitude by searching for the moment at which it flips. Times are UTC milliseconds,
 * mostly counted in days from kJan2024.
 */
#include "kirav/engine/planets.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kJan2024 = 1704067200000;  // 2024-01-01T00:00:00Z
constexpr Instant kDay = 86'400'000;

TEST(PlanetGeocentric, RepeatedCallsReturnEqualIndependentCopies) {
  for (Planet p : {Planet::Mercury, Planet::Venus, Planet::Mars, Planet::Jupiter, Planet::Saturn}) {
    GeocentricPosition first = planetGeocentric(p, kJan2024);
    const GeocentricPosition kept = first;
    // Spoils the caller's copy on purpose: if the result shared storage with the memo, the second
    // call would return these values.
    first.longitude = -1;
    first.distance = 0;
    const GeocentricPosition second = planetGeocentric(p, kJan2024);
    EXPECT_EQ(second.longitude, kept.longitude);
    EXPECT_EQ(second.latitude, kept.latitude);
    EXPECT_EQ(second.distance, kept.distance);
    EXPECT_EQ(planetLongitude(p, kJan2024), kept.longitude);
  }
}

// Filling the 256-entry memo past its capacity empties it; the values computed afterwards are
// the same as before.
TEST(PlanetGeocentric, ValuesSurviveTheMemoBeingEmptied) {
  const GeocentricPosition before = planetGeocentric(Planet::Mars, kJan2024);
  // 300 different instants are more than the 256 entries, so the memo must empty at least once and
  // the second Mars value cannot simply be the stored first one.
  for (int i = 1; i <= 300; ++i) (void)planetGeocentric(Planet::Saturn, kJan2024 + i * kDay);
  const GeocentricPosition after = planetGeocentric(Planet::Mars, kJan2024);
  EXPECT_EQ(before.longitude, after.longitude);
  EXPECT_EQ(before.distance, after.distance);
}

TEST(PlanetGeocentric, DistancesStayInsideEachOrbitsRange) {
  struct Case {
    Planet body;
    double minAu, maxAu;
  };
  const Case cases[] = {{Planet::Mercury, 0.54, 1.47},
                        {Planet::Venus, 0.26, 1.74},
                        {Planet::Mars, 0.37, 2.68},
                        {Planet::Jupiter, 3.9, 6.5},
                        {Planet::Saturn, 7.9, 11.1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 60; ++i) {
      // Steps of 29 days reach 59 x 29 = 1711 days, over four and a half years, so the distances
      // are sampled at many Earth-planet alignments.
      const GeocentricPosition g = planetGeocentric(c.body, kJan2024 + i * 29 * kDay);
      EXPECT_GE(g.distance, c.minAu) << planetKey(c.body);
      EXPECT_LE(g.distance, c.maxAu) << planetKey(c.body);
      EXPECT_GE(g.longitude, 0.0);
      EXPECT_LT(g.longitude, 360.0);
    }
  }
}

TEST(IsRetrograde, MatchesPublishedRetrogradePeriods) {
  struct Case {
    const char* when;
    Planet body;
    Instant t;
    bool retrograde;
  };
  const Case cases[] = {
      {"Mercury 2024-01-01 (retrograde until 2024-01-02)", Planet::Mercury, kJan2024, true},
      {"Jupiter 2024-01-01 (direct since 2023-12-31)", Planet::Jupiter, kJan2024, false},
      {"Venus 2023-08-13 (retrograde 07-22..09-04)", Planet::Venus, 1691884800000, true},
      {"Mars 2025-01-01 (retrograde 2024-12-06..2025-02-24)", Planet::Mars, 1735689600000, true},
      {"Saturn 2024-08-01 (retrograde 06-29..11-15)", Planet::Saturn, 1722470400000, true},
      {"Saturn 2024-03-01", Planet::Saturn, 1709251200000, false},
      {"Mars 2024-06-01", Planet::Mars, 1717200000000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRetrograde(c.body, c.t), c.retrograde) << c.when;
}

// Mercury stationed retrograde on 2024-04-01T22:14Z: the flag flips within a day of it, and
// exactly where the two-hour difference of longitude changes sign.
TEST(IsRetrograde, FlipsWhereTheTwoHourDifferenceChangesSign) {
  const Instant station = 1712009640000;
  Instant lo = station - kDay, hi = station + kDay;
  // These two assertions set up the search: lo is direct and hi is retrograde. Each halving keeps
  // that true, and 18 of them shrink the two days to under a second.
  ASSERT_FALSE(isRetrograde(Planet::Mercury, lo));
  ASSERT_TRUE(isRetrograde(Planet::Mercury, hi));
  while (hi - lo > 1000) {
    const Instant mid = lo + (hi - lo) / 2;
    (isRetrograde(Planet::Mercury, mid) ? hi : lo) = mid;
  }
  EXPECT_LT(std::llabs(hi - station), 3 * 3'600'000LL);
  // The difference spans one hour either side of t, and the remainder keeps a crossing of 0
  // degrees from looking like a jump of 360. A difference of exactly zero counts as direct.
  const auto diff = [](Instant t) {
    return std::remainder(
        planetLongitude(Planet::Mercury, t + 3'600'000) - planetLongitude(Planet::Mercury, t - 3'600'000), 360.0);
  };
  EXPECT_GE(diff(lo), 0.0);
  EXPECT_LT(diff(hi), 0.0);
}

TEST(LunarNode, MeanNodeFollowsItsPolynomialAndTheTrueNodeStaysWithinItsTerm) {
  EXPECT_NEAR(meanLunarNode(946728000000), 125.0445479, 1e-9);  // J2000.0, T = 0
  double largest = 0;
  for (int i = 0; i < 2000; ++i) {
    // The step is 4/3 of a day, 32 hours, so 2000 samples cover a little over seven years.
    const Instant t = kJan2024 + i * 4 * kDay / 3;
    const double mean = meanLunarNode(t);
    EXPECT_GE(mean, 0.0);
    EXPECT_LT(mean, 360.0);
    const double gap = std::fabs(std::remainder(trueLunarNode(t) - mean, 360.0));
    EXPECT_LE(gap, 1.4979);
    largest = std::fmax(largest, gap);
  }
  // The upper bound alone would also pass if the true node merely equalled the mean one; this
  // shows that the periodic term nearly reaches its full size.
  EXPECT_GT(largest, 1.49);
  // The mean node regresses about 19.3 degrees a year.
  const double yearly = std::remainder(meanLunarNode(kJan2024 + 365 * kDay) - meanLunarNode(kJan2024), 360.0);
  // The raw difference of two wrapped angles may come out as 340.67; the remainder turns that into
  // -19.33, so the sign shows the backward motion.
  EXPECT_NEAR(yearly, -19.33, 0.05);
}

TEST(PlanetKeys, RoundTripAndRejectStrangers) {
  for (Planet p : {Planet::Mercury, Planet::Venus, Planet::Mars, Planet::Jupiter, Planet::Saturn})
    EXPECT_EQ(planetFromKey(planetKey(p)), p);
  // Keys are case-sensitive, so the capitalised name is a stranger too. An unknown key gives an
  // empty optional from planetFromKey but an exception from planetGeocentric.
  for (const char* key : {"Mercury", "uranus", "", "sun", "moon"}) {
    EXPECT_FALSE(planetFromKey(key).has_value()) << key;
    EXPECT_THROW(planetGeocentric(key, kJan2024), RangeError) << key;
  }
  EXPECT_EQ(planetLongitude("venus", kJan2024), planetLongitude(Planet::Venus, kJan2024));
}

}  // namespace
}  // namespace kirav::engine
