#pragma once
// Instants and the time arguments the theories are evaluated at.

#include <cstdint>
#include <numbers>

#include "kirav/runtime/civil-date.hpp"

namespace kirav::engine {

// UTC milliseconds since 1970-01-01T00:00:00Z; UTC stands in for UT (UT1 - UTC ignored).
using Instant = int64_t;

inline constexpr Instant kJ2000Ms = 946'728'000'000;  // 2000-01-01T12:00:00Z
inline constexpr int64_t kDayMs = 86'400'000;
inline constexpr int64_t kHourMs = 3'600'000;
inline constexpr int64_t kMinuteMs = 60'000;
inline constexpr int64_t kSecondsPerDay = 86'400;

// Angles: the engine works in degrees and converts only at the trigonometry.
inline constexpr double kFullTurnDeg = 360.0;
inline constexpr double kDegToRad = std::numbers::pi / 180.0;
inline constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Floor division and civil dates are the runtime's (the literature model needs them too).
using runtime::CivilDate;
using runtime::civilFromDays;
using runtime::daysFromCivil;
using runtime::floorDiv;
using runtime::floorMod;

// Julian day on the UTC axis: ms / 86,400,000 + 2,440,587.5.
double julianDayUT(Instant t);
// (julianDayUT - 2,451,545) / 36,525.
double julianCenturiesUT(Instant t);
// TT - UT in seconds: Espenak-Meeus polynomials, the IERS leap-second table 1972-2027,
// polynomial plus a continuity offset after 2027-01-01.
double deltaTSeconds(Instant t);
// Days from J2000.0 on the TT axis: (ms - J2000) / 86,400,000 + deltaT / 86,400.
double daysSinceJ2000TT(Instant t);
// daysSinceJ2000TT / 36,525 (T) and / 365,250 (tau).
double julianCenturiesTT(Instant t);
double julianMillenniaTT(Instant t);

// The proleptic Gregorian calendar on the UTC axis (what a date object's getUTC* fields read).
struct UtcFields {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int hour;
  int minute;
  int second;
  int millisecond;
  int weekday;  // 0 = Sunday
};
UtcFields utcFields(Instant t);
// 00:00:00.000Z of a date plus a time of day; fields are not normalised, |year| < 1,000,000.
Instant utcInstant(int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
// floor(t / 1 day) * 1 day: the 00:00Z that starts t's UTC day.
Instant utcDayStart(Instant t);

}  // namespace kirav::engine
