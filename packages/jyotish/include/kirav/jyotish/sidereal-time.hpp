#pragma once
// The computed birth facts a report prints beside the calculated chart: local sidereal time
// read back from the natal midheaven, the Julian day, the dasha balance, and the degree and
// clock formats they are written in.

#include <stdexcept>
#include <string>
#include <string_view>

#include "kirav/engine/time-scales.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kSiderealInputRequired = "A valid birth instant and natal Midheaven are required";
inline constexpr std::string_view kFiniteSiderealTimeRequired = "A finite sidereal time is required";

// Julian day (UTC) of an instant: ms / 86400000 + 2440587.5.
double julianDayOfInstant(engine::Instant instant);
// The same written with five decimals ("2448026.68750").
std::string julianDayText(engine::Instant instant);

// Local sidereal time in hours [0, 24) from the right ascension of the tropical midheaven
// (sidereal midheaven + ayanamsa) under the mean obliquity of IAU 1976 (Lieske 1977 cubic).
// Raises std::invalid_argument(kSiderealInputRequired) for a non-finite input.
double siderealTimeFromMidheaven(double julianDay, double siderealMidheavenDeg, double ayanamsaDeg);

// "hh:mm:ss" of hours, rounded to the second and wrapped at 24 h (so 23:59:59.6 reads
// "00:00:00"); std::invalid_argument(kFiniteSiderealTimeRequired) for a non-finite value.
std::string formatClockHours(double hours);

// Degrees, minutes and seconds ("29°59′59″"), floored after a 1e-7 s nudge so a value that
// is a whole second in decimal does not lose it to binary rounding.
std::string formatDegreesMinutesSeconds(double degrees);

// "Saturn 12.345 years": the first mahadasha's lord and the years left of it at birth
// (Julian years of 31557600000 ms, three decimals).
std::string dashaBalanceText(std::string_view lord, engine::Instant firstMahadashaEnd, engine::Instant birth);

}  // namespace kirav::jyotish
