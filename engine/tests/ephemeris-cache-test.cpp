/*
 * Compares cached Sun and Moon longitudes with the direct series functions, and drives the small
 * generic memo tables through their limits. A lookup maps its instant to a time block, builds the
 * block on a miss, interpolates a tropical longitude and, for the sidereal getters, subtracts the
 * ayanamsa. Blocks are shared between cache objects while hit and miss counts belong to one
 * object, so tests that count need empty tables at the start. The fixture clears them around its
 * tests; the threaded test compares values only and does without it.
 */
#include "kirav/engine/ephemeris-cache.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "../src/sky/position-memo.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/sun.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kJan2024 = 1704067200000;  // 2024-01-01T00:00:00Z
constexpr Instant kMinute = 60'000;

// Maps a difference of two longitudes into [-180, 180], so that neighbours on either side of zero
// compare as close: 0.001 - 359.999 = -359.998 becomes 0.002.
double wrap180(double d) { return std::remainder(d, 360.0); }

class EphemerisCacheTest : public ::testing::Test {
 protected:
  // Blocks outlive the cache object that built them. Without this, a block left by an earlier test
  // would turn an expected miss into a hit.
  void SetUp() override { EphemerisCache::clearShared(); }
  void TearDown() override { EphemerisCache::clearShared(); }
};

// At a block boundary the interpolant's end node is exactly the series value.
TEST_F(EphemerisCacheTest, NodeInstantsReturnTheSeriesValues) {
  EphemerisCache cache("lahiri");
  // Dividing and multiplying back rounds down to the block start. Truncation is enough here
  // because the instant is positive.
  const Instant moonBlockStart = (kJan2024 / EphemerisCache::kMoonBlockMs) * EphemerisCache::kMoonBlockMs;
  const Instant sunBlockStart = (kJan2024 / EphemerisCache::kSunBlockMs) * EphemerisCache::kSunBlockMs;
  // Exact equality of doubles is intended: at a node the cache must return the series value
  // itself, not a close approximation.
  EXPECT_EQ(cache.getTropicalMoon(moonBlockStart), moonApparentLongitude(moonBlockStart));
  EXPECT_EQ(cache.getTropicalSun(sunBlockStart), sunApparentLongitude(sunBlockStart));
  EXPECT_EQ(cache.getMoon(moonBlockStart),
            normalizeDegrees(moonApparentLongitude(moonBlockStart) - getAyanamsa(moonBlockStart)));
}

TEST_F(EphemerisCacheTest, InterpolatesTheSeriesBetweenNodes) {
  EphemerisCache cache;
  double worstMoon = 0, worstSun = 0;
  for (int i = 0; i < 400; ++i) {
    // Steps of 37 hours spread the 400 samples over about 615 days, and the extra 12345 ms keeps
    // them off whole minutes.
    const Instant t = kJan2024 + i * 37 * 60 * kMinute + 12345;
    worstMoon = std::fmax(worstMoon, std::fabs(wrap180(cache.getTropicalMoon(t) - moonApparentLongitude(t))));
    worstSun = std::fmax(worstSun, std::fabs(wrap180(cache.getTropicalSun(t) - sunApparentLongitude(t))));
  }
  // Degrees times 3600 are arcseconds, so the worst error allowed is a thousandth of an arcsecond.
  EXPECT_LT(worstMoon * 3600, 0.001);
  EXPECT_LT(worstSun * 3600, 0.001);
}

// A block whose Moon passes 0/360 is unwrapped before interpolation: the values stay in
// [0, 360) and continuous minute by minute across the crossing.
TEST_F(EphemerisCacheTest, StaysContinuousAcrossZeroDegrees) {
  EphemerisCache cache;
  // Find a crossing of 0 by the tropical Moon in January 2024.
  Instant t = kJan2024;
  while (!(moonApparentLongitude(t) > 350 && moonApparentLongitude(t + 3'600'000) < 10)) t += 3'600'000;
  // The hourly search leaves t at the last step before the crossing, so the scan from 59 minutes
  // before t to 120 after it has the crossing well inside. This value seeds the first difference.
  double previous = cache.getTropicalMoon(t - 60 * kMinute);
  for (Instant u = t - 59 * kMinute; u <= t + 120 * kMinute; u += kMinute) {
    const double v = cache.getTropicalMoon(u);
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 360.0);
    // At the crossing the raw difference is near -360; wrapped, it is the small forward motion.
    // The upper bound is 18 / 1440 = 0.0125 degrees a minute.
    const double step = wrap180(v - previous);
    EXPECT_GT(step, 0.0);
    EXPECT_LT(step, 0.0125);  // at most 18 degrees a day
    EXPECT_LT(std::fabs(wrap180(v - moonApparentLongitude(u))) * 3600, 0.001);
    previous = v;
  }
}

TEST_F(EphemerisCacheTest, CountsHitsAndMissesAndSharesBlocksAcrossTypes) {
  EphemerisCache lahiri("lahiri");
  EXPECT_EQ(lahiri.size(), 0u);
  (void)lahiri.getMoon(kJan2024);
  EXPECT_EQ(lahiri.misses(), 1u);
  EXPECT_EQ(lahiri.hits(), 0u);
  (void)lahiri.getMoon(kJan2024 + 3'600'000);
  (void)lahiri.getTropicalMoon(kJan2024 + 7'200'000);
  // One and two hours later still fall in the first Moon block. The tropical getter hits it too,
  // because blocks hold longitudes before any ayanamsa is subtracted.
  EXPECT_EQ(lahiri.hits(), 2u);
  (void)lahiri.getSun(kJan2024);
  EXPECT_EQ(lahiri.misses(), 2u);
  // One Moon block and one Sun block.
  EXPECT_EQ(lahiri.size(), 2u);

  EphemerisCache raman("raman");
  const double r = raman.getMoon(kJan2024);
  EXPECT_EQ(raman.hits(), 1u);  // the block built by the other cache
  EXPECT_EQ(raman.misses(), 0u);
  // The ayanamsa is subtracted, so the difference of the longitudes is the difference of the
  // ayanamsas with the operands swapped.
  EXPECT_NEAR(wrap180(lahiri.getMoon(kJan2024) - r), getAyanamsa(kJan2024, "raman") - getAyanamsa(kJan2024), 1e-9);
  EXPECT_NEAR(wrap180(raman.getSun(kJan2024) - lahiri.getSun(kJan2024)), 1.45301, 1e-9);
}

TEST_F(EphemerisCacheTest, NegativeInstantsUseFlooredBlocks) {
  EphemerisCache cache;
  // Plain integer division would truncate -0.5 to block 0, whose span starts after this instant.
  // Flooring gives block -1.
  const Instant t = -EphemerisCache::kMoonBlockMs / 2;  // 1969, block -1
  EXPECT_LT(std::fabs(wrap180(cache.getTropicalMoon(t) - moonApparentLongitude(t))) * 3600, 0.001);
  // The start of block -1 is a node, so equality is exact again.
  EXPECT_EQ(cache.getTropicalMoon(-EphemerisCache::kMoonBlockMs), moonApparentLongitude(-EphemerisCache::kMoonBlockMs));
}

TEST_F(EphemerisCacheTest, EmptiesABodysTableWhenItHoldsTheMaximum) {
  EphemerisCache cache;
  // Steps of one block length give a new block each time, which fills the Sun's table exactly to
  // its limit.
  for (std::size_t k = 0; k < EphemerisCache::kMaxBlocks; ++k)
    (void)cache.getTropicalSun(kJan2024 + static_cast<Instant>(k) * EphemerisCache::kSunBlockMs);
  EXPECT_EQ(cache.size(), EphemerisCache::kMaxBlocks);
  (void)cache.getTropicalMoon(kJan2024);  // the Moon's table is separate
  EXPECT_EQ(cache.size(), EphemerisCache::kMaxBlocks + 1);
  (void)cache.getTropicalSun(kJan2024 - EphemerisCache::kSunBlockMs);  // one block too many
  // The extra Sun block empties the Sun's table before it is stored, leaving that block and the
  // untouched Moon block.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.misses(), EphemerisCache::kMaxBlocks + 2);
}

TEST_F(EphemerisCacheTest, RejectsInstantsBeyondTheDateRangeWithoutBuildingABlock) {
  EphemerisCache cache;
  // The first value is one millisecond past 8.64e15, which is 100 million days. A zero miss count
  // below shows that the range check comes before the lookup is counted.
  for (Instant t : {Instant{8'640'000'000'000'001}, INT64_MIN, INT64_MAX}) {
    EXPECT_THROW((void)cache.getTropicalMoon(t), PanchangError) << t;
    EXPECT_THROW((void)cache.getSun(t), PanchangError) << t;
  }
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.misses(), 0u);
}

TEST_F(EphemerisCacheTest, RejectsAnUnlistedType) {
  try {
    // The constructor itself must throw; the type is not left to be checked at the first lookup.
    EphemerisCache cache("sayana");
    ADD_FAILURE();
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidAyanamsa);
    EXPECT_STREQ(e.what(), "Unknown ayanamsa type: sayana");
  }
}

// Every memo table is per thread: callers on several threads at once get exactly the values a
// single thread computes.
TEST(PositionMemos, ConcurrentCallersSeeTheSingleThreadValues) {
  constexpr int kInstants = 40;
  auto run = [](std::vector<double>& out) {
    EphemerisCache cache("raman");
    for (int i = 0; i < kInstants; ++i) {
      const Instant t = kJan2024 + i * 3'600'000LL * 7;
      const GrahaLongitudes g = siderealGrahaLongitudes(t, "lahiri", NodeMode::True);
      out.insert(out.end(), {g.Sun, g.Moon, g.Mars, g.Mercury, g.Jupiter, g.Venus, g.Saturn, g.Rahu, cache.getMoon(t),
                             cache.getSun(t), isRetrograde(Planet::Mercury, t) ? 1.0 : 0.0});
    }
  };
  std::vector<double> reference;
  run(reference);
  // Sized before the threads start, so the references handed out stay valid and each thread writes
  // to its own vector.
  std::vector<std::vector<double>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back(run, std::ref(r));
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, reference);
}

TEST(RingMemo, KeepsTheLastNAndReplacesTheOldest) {
  RingMemo<double, int, 4> ring;
  EXPECT_EQ(ring.get(1.0), nullptr);
  for (int i = 1; i <= 4; ++i) ring.put(i, i * 10);
  EXPECT_EQ(ring.size(), 4u);
  for (int i = 1; i <= 4; ++i) ASSERT_NE(ring.get(i), nullptr);
  // The fifth key replaces only key 1, the first one put; the other entries stay, unlike in the
  // bounded tables below.
  ring.put(5.0, 50);
  EXPECT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring.get(1.0), nullptr);  // the oldest went
  EXPECT_EQ(*ring.get(5.0), 50);
  EXPECT_EQ(*ring.get(2.0), 20);
}

// Both bounded tables follow one rule: a new key beyond the capacity empties the table first.
template <class Memo>
class BoundedTables : public ::testing::Test {};
using BoundedTableTypes = ::testing::Types<BoundedMemo<int, int, 4>, FixedMemo<int, int, 4>>;
TYPED_TEST_SUITE(BoundedTables, BoundedTableTypes);

TYPED_TEST(BoundedTables, EmptyEntirelyBeforeExceedingTheCapacity) {
  TypeParam memo;
  EXPECT_EQ(memo.get(1), nullptr);
  for (int k = 1; k <= 4; ++k) memo.put(k, k * 10);
  EXPECT_EQ(memo.size(), 4u);
  memo.put(4, 41);  // an existing key does not empty the table
  EXPECT_EQ(memo.size(), 4u);
  EXPECT_EQ(*memo.get(4), 41);
  // Overwriting key 4 in a full table must have left the other three entries in place.
  for (int k = 1; k <= 3; ++k) ASSERT_NE(memo.get(k), nullptr) << k;
  memo.put(5, 50);
  EXPECT_EQ(memo.size(), 1u);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(memo.get(k), nullptr) << k;
  EXPECT_EQ(*memo.get(5), 50);
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
  EXPECT_EQ(memo.get(5), nullptr);
}

// Keys that collide in the open-addressed table are still told apart.
TEST(FixedMemo, CollidingKeysStayDistinct) {
  // Sends every key to one slot, so storing and finding the four keys depends on probing and on
  // comparing the keys themselves.
  struct SameSlot {
    std::size_t operator()(int) const { return 3; }
  };
  FixedMemo<int, int, 4, SameSlot> memo;
  for (int k = 0; k < 4; ++k) memo.put(k, 100 + k);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(*memo.get(k), 100 + k);
  // An absent key starts at the same crowded slot and must end in null, not in a neighbour's
  // value.
  EXPECT_EQ(memo.get(7), nullptr);
}

}  // namespace
}  // namespace kirav::engine
