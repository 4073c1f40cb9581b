#include "kirav/engine/sidereal-time.hpp"

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "../src/events/sidereal-time-memo.hpp"
#include "kirav/engine/memo-table.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

double angleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

TEST(SiderealTime, StaysInRangeForAnyDayCount) {
  // Negative day counts give negative fractions inside the rotation angle; the result must
  // still be folded into [0, 360).
  for (double d : {-73050.0, -36525.5, -1.25, -1e-9, 0.0, 0.5, 12345.678, 36525.0, 73050.25}) {
    const double g = greenwichApparentSiderealTime(d, d);
    EXPECT_GE(g, 0.0) << d;
    EXPECT_LT(g, 360.0) << d;
  }
}

TEST(SiderealTime, AdvancesOneSiderealDayPerSolarDay) {
  // One UT day turns the Earth by 360.9856 degrees; across a day GAST gains 0.9856 degrees.
  const Instant t = 1704067200000;  // 2024-01-01T00:00Z
  EXPECT_NEAR(angleDiff(siderealTimeAt(t + kDayMs), siderealTimeAt(t)), 0.98564736, 2e-5);
  EXPECT_NEAR(angleDiff(siderealTimeAt(t + 3'600'000), siderealTimeAt(t)), 15.0410686, 2e-6);
}

TEST(SiderealTime, DayRecordReproducesExactValueAcrossTheDay) {
  // The per-day record interpolates the equation of the equinoxes; it must agree with the
  // exact evaluation within a few milliseconds of rotation (the short nutation terms bend inside a day).
  for (int64_t day : {-25567, -1, 0, 19723, 47482}) {
    const SiderealDayRecord r = siderealDayRecord(day);
    for (double frac : {0.0, 0.137, 0.5, 0.93, 1.0}) {
      const double ms = (static_cast<double>(day) + frac) * 86400000.0;
      const double exact = siderealTimeAt(static_cast<Instant>(ms));
      EXPECT_NEAR(angleDiff(siderealTimeFromRecord(r, day, ms), exact), 0.0, 1e-5) << day << " " << frac;
    }
  }
}

TEST(MemoTable, EmptiesEntirelyWhenFull) {
  MemoTable<int, int> table(3);
  table.put(1, 10);
  table.put(2, 20);
  table.put(3, 30);
  EXPECT_EQ(table.size(), 3u);
  table.put(2, 21);  // replacing a held key is no growth
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.get(2), 21);
  table.put(4, 40);  // a fourth key empties the table first
  EXPECT_EQ(table.size(), 1u);
  EXPECT_FALSE(table.get(1).has_value());
  EXPECT_EQ(table.get(4), 40);
}

TEST(MemoTable, SiderealDayTableHoldsAtMost8192Days) {
  SiderealDayTable table;
  EXPECT_EQ(table.capacity(), 8192u);
  for (int64_t d = 0; d < 8192; ++d) table.put(d, {});
  EXPECT_EQ(table.size(), 8192u);
  table.put(8192, {});
  EXPECT_EQ(table.size(), 1u);
}

TEST(SiderealTimeReference, AgreesWithSwissEphemeris) {
  // The reference switches to a long-term model from 2050, so 2050-2100 is a figure of its own.
  testing::initSwissEphemeris();
  testing::WorstCase early, late;
  for (int year = 1900; year <= 2100; year += 5) {
    for (double hour : {0.0, 7.3, 18.9}) {
      const double ms = (static_cast<double>(year - 1970) * 365.2425 + 41.0) * 86400000.0 + hour * 3600000.0;
      const auto t = static_cast<Instant>(ms);
      testing::useOurDeltaT(t);
      const double ref = swe_sidtime(testing::julianDayUtOf(static_cast<double>(t))) * 15.0;
      const double secondsOfTime = angleDiff(siderealTimeAt(t), ref) / 360.0 * 86164.1;
      (year < 2050 ? early : late).noteWith(secondsOfTime, [&] { return toIsoString(t); });
    }
  }
  testing::reportFigure("sidereal time 1900-2049", early, "s", 0.00034);
  testing::reportFigure("sidereal time 2050-2100", late, "s", 0.24);
}

}  // namespace
}  // namespace kirav::engine
