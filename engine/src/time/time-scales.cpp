/*
 * Converts between UTC millisecond instants, calendar fields and the day counts on Terrestrial
 * Time that astronomical series take. An instant first gets its delta T: a polynomial of the
 * decimal year before 1972, the leap-second table up to 2027-01-01, and the polynomial plus a
 * constant offset after that. The TT functions add this delta T to a plain day count from J2000,
 * while the UT functions leave it out. The calendar half uses floor division, so instants before
 * 1970 work like later ones.
 */
#include "kirav/engine/time-scales.hpp"

#include <array>
#include <cmath>

namespace kirav::engine {
namespace {

constexpr Instant utcMidnight(int64_t y, unsigned m, unsigned d) { return daysFromCivil(y, m, d) * kDayMs; }

// Each value holds from its own midnight until the next entry's, and deltaTSeconds stops at the
// first entry later than t, so the table has to stay in ascending order.
struct LeapStep {
  Instant from;
  double taiMinusUtcSeconds;
};

// IERS Bulletin C: TAI - UTC since the 1972 reform.
constexpr std::array<LeapStep, 28> kLeapSteps{{
    {utcMidnight(1972, 1, 1), 10}, {utcMidnight(1972, 7, 1), 11}, {utcMidnight(1973, 1, 1), 12},
    {utcMidnight(1974, 1, 1), 13}, {utcMidnight(1975, 1, 1), 14}, {utcMidnight(1976, 1, 1), 15},
    {utcMidnight(1977, 1, 1), 16}, {utcMidnight(1978, 1, 1), 17}, {utcMidnight(1979, 1, 1), 18},
    {utcMidnight(1980, 1, 1), 19}, {utcMidnight(1981, 7, 1), 20}, {utcMidnight(1982, 7, 1), 21},
    {utcMidnight(1983, 7, 1), 22}, {utcMidnight(1985, 7, 1), 23}, {utcMidnight(1988, 1, 1), 24},
    {utcMidnight(1990, 1, 1), 25}, {utcMidnight(1991, 1, 1), 26}, {utcMidnight(1992, 7, 1), 27},
    {utcMidnight(1993, 7, 1), 28}, {utcMidnight(1994, 7, 1), 29}, {utcMidnight(1996, 1, 1), 30},
    {utcMidnight(1997, 7, 1), 31}, {utcMidnight(1999, 1, 1), 32}, {utcMidnight(2006, 1, 1), 33},
    {utcMidnight(2009, 1, 1), 34}, {utcMidnight(2012, 7, 1), 35}, {utcMidnight(2015, 7, 1), 36},
    {utcMidnight(2017, 1, 1), 37},
}};

constexpr Instant kTableStart = utcMidnight(1972, 1, 1);
constexpr Instant kTableEnd = utcMidnight(2027, 1, 1);
constexpr double kTtMinusTaiSeconds = 32.184;

// Decimal year with the 14-day shift of the Espenak-Meeus fits.
double decimalYear(Instant t) {
  // Double arithmetic as in the published formula; also safe for any int64 instant.
  const double d = (static_cast<double>(t) - static_cast<double>(kJ2000Ms)) / kDayMs;
  return 2000.0 + (d - 14.0) / 365.24217;
}

// Espenak & Meeus, "Five Millennium Canon of Solar Eclipses" (NASA TP-2006-214141), delta T
// polynomials in seconds.
double espenakMeeus(double y) {
  // The branches run in ascending order, so each upper bound is exclusive and the lower bound
  // comes from the test before it: y = 1700 skips the 1600s fit and yields 8.83.
  if (y < -500) {
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u;
  }
  if (y < 500) {
    const double u = y / 100;
    return 10583.6 +
           u * (-1014.41 + u * (33.78311 + u * (-5.952053 + u * (-0.1798452 + u * (0.022174192 + u * 0.0090316521)))));
  }
  if (y < 1600) {
    const double u = (y - 1000) / 100;
    return 1574.2 +
           u * (-556.01 + u * (71.23472 + u * (0.319781 + u * (-0.8503463 + u * (-0.005050998 + u * 0.0083572073)))));
  }
  if (y < 1700) {
    const double t = y - 1600;
    return 120 - 0.9808 * t - 0.01532 * t * t + t * t * t / 7129;
  }
  if (y < 1800) {
    const double t = y - 1700;
    return 8.83 + 0.1603 * t - 0.0059285 * t * t + 0.00013336 * t * t * t - t * t * t * t / 1174000;
  }
  if (y < 1860) {
    const double t = y - 1800;
    return 13.72 +
           t * (-0.332447 +
                t * (0.0068612 + t * (0.0041116 + t * (-0.00037436 + t * (0.0000121272 +
                                                                          t * (-0.0000001699 + t * 0.000000000875))))));
  }
  if (y < 1900) {
    const double t = y - 1860;
    return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * t * t * t - 0.0004473624 * t * t * t * t +
           std::pow(t, 5) / 233174;
  }
  if (y < 1920) {
    const double t = y - 1900;
    return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t - 0.000197 * t * t * t * t;
  }
  if (y < 1941) {
    const double t = y - 1920;
    return 21.20 + 0.84493 * t - 0.0761 * t * t + 0.0020936 * t * t * t;
  }
  if (y < 1961) {
    const double t = y - 1950;
    return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
  }
  if (y < 1986) {
    const double t = y - 1975;
    return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
  }
  if (y < 2005) {
    const double t = y - 2000;
    return 63.86 + t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + t * 0.00002373599))));
  }
  if (y < 2050) {
    const double t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  // The 0.5628 term shrinks to zero at 2150, where this branch meets the plain parabola. At 2050
  // it gives -20 + 169.28 - 56.28 = 93.0, which matches the previous fit.
  const double u = (y - 1820) / 100;
  if (y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
  return -20 + 32 * u * u;
}

// Joins the extrapolation to the last table value so delta T is continuous at 2027-01-01.
const double kContinuityOffsetSeconds = kTtMinusTaiSeconds + 37 - espenakMeeus(decimalYear(kTableEnd));

}  // namespace

double julianDayUT(Instant t) { return static_cast<double>(t) / kDayMs + 2440587.5; }

double julianCenturiesUT(Instant t) { return (julianDayUT(t) - 2451545.0) / 36525.0; }

double deltaTSeconds(Instant t) {
  // No offset is applied at this end: the fit gives about 42.21 s at the start of 1972 and the
  // table 42.184 s, a step of roughly 0.03 s.
  if (t < kTableStart) return espenakMeeus(decimalYear(t));
  if (t <= kTableEnd) {
    double taiMinusUtc = kLeapSteps.front().taiMinusUtcSeconds;
    for (const auto& step : kLeapSteps) {
      // An entry whose midnight equals t already counts, so 2017-01-01T00:00Z gives 37 + 32.184 =
      // 69.184 s.
      if (step.from > t) break;
      taiMinusUtc = step.taiMinusUtcSeconds;
    }
    return kTtMinusTaiSeconds + taiMinusUtc;
  }
  // The fit gives about 75.67 s at the end of the table against 69.184 s from the table, so the
  // offset is about -6.49 s and stays the same for all later instants.
  return espenakMeeus(decimalYear(t)) + kContinuityOffsetSeconds;
}

double daysSinceJ2000TT(Instant t) {
  return (static_cast<double>(t) - static_cast<double>(kJ2000Ms)) / kDayMs + deltaTSeconds(t) / kSecondsPerDay;
}

double julianCenturiesTT(Instant t) { return daysSinceJ2000TT(t) / 36525.0; }

double julianMillenniaTT(Instant t) { return daysSinceJ2000TT(t) / 365250.0; }

// Floor division keeps instants before 1970 on their own day: t = -1 gives -86400000, whereas
// truncation would give 0.
Instant utcDayStart(Instant t) { return floorDiv(t, kDayMs) * kDayMs; }

UtcFields utcFields(Instant t) {
  const int64_t days = floorDiv(t, kDayMs);
  int64_t msOfDay = t - days * kDayMs;
  const CivilDate date = civilFromDays(days);
  UtcFields f{};
  f.year = date.year;
  f.month = static_cast<int>(date.month);
  f.day = static_cast<int>(date.day);
  f.hour = static_cast<int>(msOfDay / kHourMs);
  msOfDay %= kHourMs;
  f.minute = static_cast<int>(msOfDay / kMinuteMs);
  msOfDay %= kMinuteMs;
  f.second = static_cast<int>(msOfDay / 1000);
  f.millisecond = static_cast<int>(msOfDay % 1000);
  f.weekday = static_cast<int>(floorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  return f;
}

// Nothing is range-checked, and day and the time fields may overflow as well, since they are
// simply added: day 0 is the last day of the previous month.
Instant utcInstant(int64_t year, int month, int day, int hour, int minute, int second, int millisecond) {
  // Month outside 1..12 is carried into the year, as Date.UTC does.
  const int64_t m0 = static_cast<int64_t>(month) - 1;
  year += floorDiv(m0, 12);
  // Month 13 gives m0 = 12, one year of carry and month 1; month 0 gives m0 = -1, a carry of -1
  // and month 12.
  const auto m = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
  const int64_t days = daysFromCivil(year, m, 1) + day - 1;
  return days * kDayMs + int64_t{hour} * kHourMs + int64_t{minute} * kMinuteMs + int64_t{second} * 1000 + millisecond;
}

}  // namespace kirav::engine
