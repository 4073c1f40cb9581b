/*
 * Checks the search for instants when the Moon's elongation from the Sun reaches a given angle,
 * and what is built on it: bounding new moons, next quarter, and phase lists for a range or a
 * year. Many tests feed a found instant back in as the next start, which shows how results behave
 * exactly on, just before and just after a root. The two memo structures are tested through their
 * counters and sizes. A final sweep compares the quarters with roots found independently from
 * Swiss Ephemeris longitudes.
 */
#include "kirav/engine/lunar-phases.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../src/events/lunar-phases-memo.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k2024 = 1704067200000;  // 2024-01-01T00:00:00Z

// Signed distance from the target, folded into the range above -180 up to 180. An elongation of
// 359.9 against target 0 gives -0.1, not 359.9, so a root approached from below still counts as
// close.
double residual(Instant t, double target) {
  double r = std::fmod(lunarElongation(t) - target, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}

TEST(LunarPhases, NewMoonsBoundingNewYear2024) {
  const BoundingNewMoons b = boundingNewMoons(k2024);
  EXPECT_NEAR(static_cast<double>(b.prev - 1702423923000), 0.0, 3000.0) << toIsoString(b.prev);  // 12-12 23:32:03Z
  EXPECT_NEAR(static_cast<double>(b.next - 1704974244000), 0.0, 3000.0) << toIsoString(b.next);  // 01-11 11:57:24Z
}

TEST(LunarPhases, BoundingNewMoonsAtAndJustAfterANewMoon) {
  // Whatever side of the true root the rounded instant falls on, the new moon itself and the
  // millisecond after it belong to the month that starts there.
  Instant nm = boundingNewMoons(k2024).next;
  for (int i = 0; i < 12; ++i) {
    const BoundingNewMoons at = boundingNewMoons(nm);
    EXPECT_EQ(at.prev, nm) << toIsoString(nm);
    // A lunation lasts a little over 29 days at its shortest, so a smaller gap would mean the same
    // new moon was found twice.
    EXPECT_GT(at.next - nm, 29 * kDayMs);
    const BoundingNewMoons after = boundingNewMoons(nm + 1);
    EXPECT_EQ(after.prev, nm) << toIsoString(nm);
    EXPECT_EQ(after.next, at.next);
    const BoundingNewMoons before = boundingNewMoons(nm - 5);
    EXPECT_LT(before.prev, nm - 29 * kDayMs);
    // A search from the earlier month may round the same root differently, so 2 ms of slack is
    // allowed here, while the checks at and after the new moon are exact.
    EXPECT_LE(std::llabs(before.next - nm), 2) << toIsoString(nm);
    nm = at.next;
  }
}

TEST(LunarPhases, NewMoonCacheReusesPairsAwayFromTheirEnds) {
  NewMoonCache cache;
  const BoundingNewMoons first = cache.bounding(k2024);
  EXPECT_EQ(cache.misses(), 1);
  EXPECT_EQ(cache.bounding(k2024 + 5 * kDayMs), first);
  EXPECT_EQ(cache.hits(), 1);
  // Within 2 ms of an end the pair is worked out again.
  cache.bounding(first.next - 2);
  cache.bounding(first.prev + 1);
  // One miss filled the cache, and the two queries at 2 ms and 1 ms from the ends add one each. So
  // close to an end, rounding could put the instant on either side of the new moon.
  EXPECT_EQ(cache.misses(), 3);
}

TEST(LunarPhases, NewMoonCacheKeepsTheFourLatestPairs) {
  NewMoonCache cache;
  Instant t = k2024;
  for (int i = 0; i < 5; ++i) {
    cache.bounding(t);
    // Thirty days is just over a lunation, so these five starts fall in five different lunar
    // months and none can reuse a held pair.
    t += 30 * kDayMs;
  }
  EXPECT_EQ(cache.misses(), 5);
  EXPECT_EQ(cache.size(), 4u);
  cache.bounding(k2024 + 30 * kDayMs + 3 * kDayMs);  // the second month is still held
  EXPECT_EQ(cache.hits(), 1);
  cache.bounding(k2024 + 3 * kDayMs);  // the first was pushed out
  EXPECT_EQ(cache.misses(), 6);
}

TEST(LunarPhases, NextQuarterLandsOnItsAngle) {
  Instant t = k2024;
  // No expectation for the first quarter found; after that each must follow the one before, with 3
  // wrapping to 0.
  int expected = -1;
  for (int i = 0; i < 12; ++i) {
    const LunarQuarterTime q = nextLunarQuarter(t);
    if (expected >= 0) {
      EXPECT_EQ(q.quarter, expected);
    }
    EXPECT_GT(q.time, t);
    EXPECT_LT(q.time - t, 9 * kDayMs);
    // The elongation grows by about 12.2 degrees a day, which is roughly 1.4e-7 degree per
    // millisecond.
    EXPECT_LT(std::fabs(residual(q.time, 90.0 * q.quarter)), 1.5e-7);  // within about 1 ms
    expected = (q.quarter + 1) % 4;
    // Six days on, which is less than the shortest gap between quarters, so the next search cannot
    // step over one.
    t = q.time + 518'400'000;
  }
}

TEST(LunarPhases, FindElongationHonoursItsWindowAndStart) {
  const Instant full = *findElongation(180, k2024, 30);
  // The window is given in days and may be fractional. Ending it 0.01 day, about 14 minutes,
  // before the full moon must find nothing.
  EXPECT_FALSE(findElongation(180, k2024, static_cast<double>(full - k2024) / kDayMs - 0.01).has_value());
  EXPECT_EQ(findElongation(180, full, 0), full);  // at the start itself
  EXPECT_GT(*findElongation(180, full + kDayMs, 40), full + 29 * kDayMs);
  // Targets are taken modulo 360.
  EXPECT_EQ(findElongation(-180, k2024, 30), full);
}

TEST(LunarPhases, ElongationCanComeFromTheCallersLongitudes) {
  // The Moon's function comes first and the Sun's second: 10 - 350 = -340, which wraps to 20.
  const LongitudeFunctions fixed{[](Instant) { return 10.0; }, [](Instant) { return 350.0; }};
  EXPECT_DOUBLE_EQ(elongationAt(k2024, &fixed), 20.0);
  EXPECT_DOUBLE_EQ(elongationAt(k2024), lunarElongation(k2024));
}

TEST(LunarPhases, RangeListsQuartersInOrder) {
  const auto list = computeMoonPhasesInRange(k2024, k2024 + 120 * kDayMs);
  ASSERT_GE(list.size(), 16u);
  const std::string order[] = {"new", "first_quarter", "full", "last_quarter"};
  // The list may open with any phase, so its first entry fixes where the expected cycle begins.
  int at = -1;
  for (int i = 0; i < 4; ++i)
    if (order[i] == list[0].phase) at = i;
  ASSERT_GE(at, 0);
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].phase, order[(at + i) % 4]);
    EXPECT_GE(list[i].time, k2024);
    if (i > 0) {
      EXPECT_GT(list[i].time - list[i - 1].time, 6 * kDayMs);
      EXPECT_LT(list[i].time - list[i - 1].time, 9 * kDayMs);
    }
  }
}

TEST(LunarPhases, RangeOfOneInstantOnAFullMoon) {
  Instant full = 0;
  for (const auto& e : computeMoonPhasesInRange(k2024, k2024 + 40 * kDayMs))
    if (e.phase == "full") full = e.time;
  ASSERT_NE(full, 0);
  // Both ends of a range are inclusive, so a range of zero length on the phase still returns it.
  const auto one = computeMoonPhasesInRange(full, full);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].phase, "full");
  EXPECT_EQ(one[0].time, full);
  EXPECT_TRUE(computeMoonPhasesInRange(full + 1, full + 2).empty());
}

TEST(LunarPhases, BadRangesRaise) {
  try {
    computeMoonPhasesInRange(k2024 + 1, k2024);
    // Reached only if nothing was thrown; without it a call that accepted the bad range would pass
    // unnoticed.
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "start (2024-01-01T00:00:00.001Z) must be ≤ end (2024-01-01T00:00:00.000Z)");
  }
  try {
    computeMoonPhasesInRange(-2208988800001, k2024);  // 1899-12-31T23:59:59.999Z
    ADD_FAILURE();
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
    EXPECT_STREQ(e.what(), "Date must be between 1900 and 2100 for astronomical accuracy, got year 1899");
  }
}

TEST(LunarPhases, YearListFollowsTheLocalCalendarYear) {
  // The offset is in minutes east of UTC. At 330 the local year starts 5 h 30 min before the UTC
  // one, at 1704067200000 - 19800000 = 1704047400000.
  const auto ist = computeMoonPhasesForYear(2024, {Timezone(330)});
  const auto utc = computeMoonPhasesForYear(2024, {Timezone(0)});
  ASSERT_GE(ist.size(), 48u);
  EXPECT_GE(ist.front().time, 1704047400000);  // 2024-01-01T00:00+05:30
  EXPECT_LE(ist.back().time, 1735669800000 - 1);
  EXPECT_GE(utc.front().time, k2024);
  const auto named = computeMoonPhasesForYear(2024, {Timezone("Asia/Kolkata")});
  ASSERT_EQ(named.size(), ist.size());
  EXPECT_EQ(named.front().time, ist.front().time);

  struct Bad {
    double year;
    std::string message;
  };
  // The year is a double, so fractions and NaN can get in; they raise RangeError, while whole
  // years out of range raise PanchangError.
  for (const Bad& b : {Bad{2024.5, "year must be integer, got 2024.5"}, Bad{NAN, "year must be integer, got NaN"}}) {
    try {
      computeMoonPhasesForYear(b.year, {Timezone(0)});
      ADD_FAILURE();
    } catch (const RangeError& e) {
      EXPECT_EQ(std::string(e.what()), b.message);
    }
  }
  // 1e12 is a whole number too large for a 32-bit int, and it must still be reported as an invalid
  // date.
  for (double year : {1899.0, 2101.0, 1e12}) {
    try {
      computeMoonPhasesForYear(year, {Timezone(0)});
      ADD_FAILURE() << year;
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate) << year;
    }
  }
}

TEST(LunarPhases, ElongationSearchTableHolds2048Searches) {
  ElongationSearchTable table;
  EXPECT_EQ(table.capacity(), 2048u);
  for (Instant i = 0; i < 2048; ++i) table.put({0, i, 0}, i);
  EXPECT_EQ(table.size(), 2048u);
  // Adding to a full table empties it first, so only the new entry remains.
  table.put({0, 5000, 0}, std::nullopt);
  EXPECT_EQ(table.size(), 1u);
  // The outer optional tells whether the search is in the table, the inner one whether that search
  // found an instant.
  const auto held = table.get({0, 5000, 0});
  ASSERT_TRUE(held.has_value());  // a search that found nothing is remembered too
  EXPECT_FALSE(held->has_value());
}

// Root of the reference's elongation (apparent longitudes at our TT) near `guess`, to 1 ms.
double referenceRoot(double target, double guess) {
  // Folding makes the function pass smoothly through zero at the root. Unfolded, a new moon would
  // show as a jump from 360 to 0 with no change of sign.
  auto f = [&](double ms) {
    double r = std::fmod(
        testing::sweApparentLongitude(SE_MOON, ms) - testing::sweApparentLongitude(SE_SUN, ms) - target, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
  };
  // An hour each way moves the elongation by about half a degree, enough to put the root between
  // the ends as long as the guess is less than an hour off.
  double lo = guess - 3'600'000, hi = guess + 3'600'000;
  double flo = f(lo);
  EXPECT_LT(flo * f(hi), 0) << "reference root not bracketed near " << toIsoString(static_cast<Instant>(guess));
  // Bisection keeps the sign change between lo and hi. The 7,200,000 ms bracket falls below 1 ms
  // after 23 halvings, and the midpoint is then within half a millisecond of the root.
  while (hi - lo > 1) {
    const double mid = (lo + hi) / 2, fm = f(mid);
    if ((fm < 0) == (flo < 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

TEST(LunarPhasesAccuracy, QuartersAgreeWithSwissEphemeris) {
  testing::initSwissEphemeris();
  // The default step samples 11 years from 1900 to 2100; the large sweep takes all 201.
  const int stepYears = testing::largeSweep() ? 1 : 20;
  testing::WorstCase worst;
  for (int year = 1900; year <= 2100; year += stepYears) {
    // Mean Gregorian years land within about a day of 1 January, which is close enough because the
    // 120-day range only has to supply a sample of quarters.
    const auto start = static_cast<Instant>((year - 1970) * 365.2425 * 86400000.0);
    for (const auto& e : computeMoonPhasesInRange(std::max<Instant>(start, -2208988800000), start + 120 * kDayMs)) {
      const double target = e.phase == "new" ? 0 : e.phase == "first_quarter" ? 90 : e.phase == "full" ? 180 : 270;
      const double diff = static_cast<double>(e.time) - referenceRoot(target, static_cast<double>(e.time));
      worst.note(diff / 1000.0, e.phase + " " + toIsoString(e.time));
    }
  }
  // Within 1.5 times the largest difference of the CI sweep (the yearly sweep stays inside it).
  testing::reportFigure("lunar quarters vs Swiss Ephemeris", worst, "s", 3.6);
}

}  // namespace
}  // namespace kirav::engine
