/*
 * Pins the conversions from UTC milliseconds to Julian days, Terrestrial Time arguments and
 * calendar fields. Many expected values come from a separate day-number formula and from delta T
 * polynomials written out again here, so the engine is not compared with itself there. Delta T is
 * checked in three stretches: polynomials before 1972, leap-second steps up to the start of 2027,
 * and polynomials shifted by a joining offset afterwards. The calendar checks end with a
 * day-by-day round trip that carries the expected weekday along.
 */
#include "kirav/engine/time-scales.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kirav::engine {
namespace {

constexpr Instant kHour = 3'600'000;

// 00:00Z of a proleptic Gregorian date, computed independently of the engine.
Instant utc(int y, int m, int d) {
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // at the end of the counted year. For 1970-01-01, a = 1, yy = 6769 and mm = 10 give day number
  // 2440588 and thus 0 ms.
  const int a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  const int64_t jdn = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return (jdn - 2440588) * kDayMs;
}

// The instant whose decimal-year argument is exactly y (to the millisecond).
Instant atDecimalYear(double y) {
  // Inverts y = 2000 + (days - 14) / 365.24217, the argument the tests below write out; y = 2000
  // lands 14 days after J2000.
  const double days = (y - 2000.0) * 365.24217 + 14.0;
  return kJ2000Ms + static_cast<Instant>(std::llround(days * 86400000.0));
}

TEST(TimeScales, JulianDaysOnTheUtcAxis) {
  EXPECT_DOUBLE_EQ(julianDayUT(0), 2440587.5);
  EXPECT_DOUBLE_EQ(julianDayUT(kJ2000Ms), 2451545.0);
  EXPECT_DOUBLE_EQ(julianCenturiesUT(kJ2000Ms), 0.0);
  EXPECT_DOUBLE_EQ(julianCenturiesUT(kJ2000Ms + 36525 * kDayMs), 1.0);
}

TEST(TimeScales, TtArgumentsIncludeDeltaT) {
  // At J2000 (table era, 32 leap seconds) TT is ahead of UTC by 64.184 s.
  EXPECT_DOUBLE_EQ(deltaTSeconds(kJ2000Ms), 64.184);
  EXPECT_DOUBLE_EQ(daysSinceJ2000TT(kJ2000Ms), 64.184 / 86400.0);
  const Instant t = kJ2000Ms + 1000 * kDayMs;
  const double days = 1000.0 + deltaTSeconds(t) / 86400.0;
  EXPECT_DOUBLE_EQ(daysSinceJ2000TT(t), days);
  EXPECT_DOUBLE_EQ(julianCenturiesTT(t), days / 36525.0);
  EXPECT_DOUBLE_EQ(julianMillenniaTT(t), days / 365250.0);
}

struct LeapCase {
  const char* what;
  Instant at;
  double deltaT;
};

// Each value is 32.184 s plus TAI minus UTC, so the 10 s of early 1972 give 42.184. A step applies
// from its own millisecond on, which the instants 1 ms before a step check.
TEST(TimeScales, DeltaTFollowsTheLeapSecondTable) {
  const LeapCase cases[] = {
      {"first table instant", utc(1972, 1, 1), 42.184},
      {"before the July 1972 step", utc(1972, 7, 1) - 1, 42.184},
      {"at the July 1972 step", utc(1972, 7, 1), 43.184},
      {"mid-1985 step", utc(1985, 7, 1), 55.184},
      {"end of 2005", utc(2006, 1, 1) - 1, 64.184},
      {"1 ms before the last step", utc(2017, 1, 1) - 1, 68.184},
      {"last step", utc(2017, 1, 1), 69.184},
      {"2026", utc(2026, 6, 15), 69.184},
      {"end of the table, inclusive", utc(2027, 1, 1), 69.184},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(deltaTSeconds(c.at), c.deltaT) << c.what;
}

TEST(TimeScales, DeltaTStepsAtTheStartOfTheTable) {
  // One millisecond before the table the polynomial applies. It lies about 0.03 s above the first
  // table value, and no offset smooths this join.
  const double before = deltaTSeconds(utc(1972, 1, 1) - 1);
  EXPECT_NEAR(before, 42.21, 0.01);
  EXPECT_NE(before, 42.184);
}

TEST(TimeScales, DeltaTAfterTheTableIsContinuous) {
  const Instant end = utc(2027, 1, 1);
  const double after = deltaTSeconds(end + 1);
  EXPECT_NEAR(after, 69.184, 1e-6);
  EXPECT_GT(after, 69.184);  // the fit still rises here
  // The offset that joins the fit to the table: P(2027) is about 75.67 s.
  const double y = 2000.0 + ((static_cast<double>(end - kJ2000Ms) / 86400000.0) - 14) / 365.24217;
  const double t = y - 2000;
  // At t = 26.96 the polynomial gives 75.669, so the shift is 69.184 - 75.669 = -6.485 s. Without
  // it delta T would jump up by that amount when the table ends.
  const double offset = 69.184 - (62.92 + 0.32217 * t + 0.005589 * t * t);
  EXPECT_NEAR(offset, -6.485, 0.001);
  const Instant later = utc(2040, 1, 1);
  const double yl = 2000.0 + ((static_cast<double>(later - kJ2000Ms) / 86400000.0) - 14) / 365.24217;
  const double tl = yl - 2000;
  EXPECT_NEAR(deltaTSeconds(later), 62.92 + 0.32217 * tl + 0.005589 * tl * tl + offset, 1e-9);
}

struct SegmentCase {
  double year;
  double deltaT;  // the segment's constant term, or a worked value
};

// Years where a segment's own variable is zero show its constant term alone, as 1860 does with
// 7.62. Others exercise the higher terms: 2050 gives -20 + 169.28 - 56.28 - 6.485 = 86.515 s.
TEST(TimeScales, DeltaTPolynomialSegments) {
  const double b = 69.184 - 75.669;  // continuity offset, checked above to 1 ms
  const SegmentCase cases[] = {
      {-1000, -20 + 32 * 28.2 * 28.2},  // u = -28.2
      {0, 10583.6},
      {1000, 1574.2},
      {1600, 120},
      {1700, 8.83},
      {1800, 13.72},
      {1860, 7.62},
      {1900, -2.79},
      {1920, 21.20},
      {1950, 29.07},
      {1941, 29.07 + 0.407 * -9 - 81.0 / 233 + -729.0 / 2547},
      {1961, 45.45 + 1.067 * -14 - 196.0 / 260 + 2744.0 / 718},
      {2050, -20 + 32 * 2.3 * 2.3 - 0.5628 * 100 + b},
      {2150, -20 + 32 * 3.3 * 3.3 + b},
      {2500, -20 + 32 * 6.8 * 6.8 + b},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(deltaTSeconds(atDecimalYear(c.year)), c.deltaT, 0.01) << "year " << c.year;
  }
}

TEST(TimeScales, DeltaTAt1900UsesTheNineteenthCenturyRow) {
  // The 14-day shift puts 1900-01-01 at y = 1899.96, the last row before 1900.
  const double y = 2000.0 + ((static_cast<double>(utc(1900, 1, 1) - kJ2000Ms) / 86400000.0) - 14) / 365.24217;
  const double t = y - 1860;
  const double expected = 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * t * t * t * t +
                          std::pow(t, 5) / 233174;
  EXPECT_NEAR(deltaTSeconds(utc(1900, 1, 1)), expected, 1e-9);
  EXPECT_LT(y, 1900.0);
}

struct FieldsCase {
  Instant t;
  UtcFields fields;
};

// Weekdays count from Sunday as 0. Negative instants must round down: -1 is the last millisecond
// of 31 December 1969, not a time on 1 January 1970.
TEST(TimeScales, UtcCalendarFields) {
  const FieldsCase cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0, 4}},
      {-1, {1969, 12, 31, 23, 59, 59, 999, 3}},
      {1'709'251'200'123, {2024, 3, 1, 0, 0, 0, 123, 5}},
      {951'782'400'000, {2000, 2, 29, 0, 0, 0, 0, 2}},
      {-2'208'988'800'000, {1900, 1, 1, 0, 0, 0, 0, 1}},
      {4'133'980'799'999, {2100, 12, 31, 23, 59, 59, 999, 5}},
      {-62'198'755'200'000, {-1, 1, 1, 0, 0, 0, 0, 5}},
      {8'640'000'000'000'000, {275760, 9, 13, 0, 0, 0, 0, 6}},
  };
  for (const auto& c : cases) {
    const UtcFields f = utcFields(c.t);
    EXPECT_EQ(f.year, c.fields.year) << c.t;
    EXPECT_EQ(f.month, c.fields.month) << c.t;
    EXPECT_EQ(f.day, c.fields.day) << c.t;
    EXPECT_EQ(f.hour, c.fields.hour) << c.t;
    EXPECT_EQ(f.minute, c.fields.minute) << c.t;
    EXPECT_EQ(f.second, c.fields.second) << c.t;
    EXPECT_EQ(f.millisecond, c.fields.millisecond) << c.t;
    EXPECT_EQ(f.weekday, c.fields.weekday) << c.t;
    EXPECT_EQ(utcInstant(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond), c.t);
    EXPECT_EQ(utcDayStart(c.t), utcInstant(f.year, f.month, f.day)) << c.t;
  }
  // Months outside 1..12 carry into the year, as Date.UTC does.
  EXPECT_EQ(utcInstant(2023, 13, 1), utcInstant(2024, 1, 1));
  EXPECT_EQ(utcInstant(2024, 0, 1), utcInstant(2023, 12, 1));
  EXPECT_EQ(utcInstant(2024, 3, 0), utcInstant(2024, 2, 29));
  // Every day of four centuries round-trips and weekdays advance by one.
  int weekday = utcFields(utc(1800, 1, 1)).weekday;
  // The span is one full Gregorian cycle of 146,097 days. Reading the fields at noon shows that
  // the date does not depend on starting from midnight.
  for (Instant t = utc(1800, 1, 1); t < utc(2200, 1, 1); t += kDayMs) {
    const UtcFields f = utcFields(t + 43'200'000);
    ASSERT_EQ(utcInstant(f.year, f.month, f.day), t);
    ASSERT_EQ(f.weekday, weekday);
    weekday = (weekday + 1) % 7;
  }
}

TEST(TimeScales, ExtremeInstantsStayFinite) {
  // Subtracting the positive kJ2000Ms from INT64_MIN in 64-bit integers would overflow, which is
  // undefined for signed types.
  for (Instant t : {INT64_MIN, INT64_MIN + 1, INT64_MAX, Instant{0}, -kHour}) {
    EXPECT_TRUE(std::isfinite(deltaTSeconds(t))) << t;
    EXPECT_TRUE(std::isfinite(daysSinceJ2000TT(t))) << t;
  }
}

}  // namespace
}  // namespace kirav::engine
