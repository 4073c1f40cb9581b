/*
 * Converts instants and the Midheaven into Julian days and sidereal time, and formats hours,
 * degrees and dasha balances as text. The functions share no state. The numeric results are kept
 * apart from the formatting, so rounding happens only when text is made.
 */
#include "kirav/jyotish/sidereal-time.hpp"

#include <cmath>
#include <numbers>

#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {
namespace {

constexpr double kRad = std::numbers::pi / 180;

std::string twoDigits(long long n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// 2440587.5 is the Julian day of the Unix epoch; Julian days begin at noon, so 12 hours later
// gives 2440588.0.
double julianDayOfInstant(engine::Instant instant) { return static_cast<double>(instant) / 86400000.0 + 2440587.5; }

std::string julianDayText(engine::Instant instant) { return runtime::toFixed(julianDayOfInstant(instant), 5); }

double siderealTimeFromMidheaven(double julianDay, double siderealMidheavenDeg, double ayanamsaDeg) {
  if (!std::isfinite(julianDay) || !std::isfinite(siderealMidheavenDeg) || !std::isfinite(ayanamsaDeg))
    throw std::invalid_argument(std::string(kSiderealInputRequired));
  // Julian centuries since J2000.0, the variable of the obliquity polynomial below.
  const double t = (julianDay - 2451545.0) / 36525.0;
  const double obliquity = 23.439291111 - 0.013004167 * t - 0.000000164 * t * t + 0.000000504 * t * t * t;
  // Adding the ayanamsa turns the sidereal longitude into a tropical one, which the rotation by
  // the obliquity needs.
  const double l = (siderealMidheavenDeg + ayanamsaDeg) * kRad;
  double ra = std::atan2(std::sin(l) * std::cos(obliquity * kRad), std::cos(l)) / kRad;
  ra = std::fmod(ra, 360.0);
  // The Midheaven's right ascension is the local sidereal time, at 15 degrees an hour: -90 becomes
  // 270, or 18 hours.
  if (ra < 0) ra += 360.0;
  return ra / 15.0;
}

std::string formatClockHours(double hours) {
  if (!std::isfinite(hours)) throw std::invalid_argument(std::string(kFiniteSiderealTimeRequired));
  // Math.round keeps halves going up, as the page's clock texts do.
  const double rounded = runtime::mathRound(hours * 3600.0);
  // Rounding before the wrap keeps "24:00:00" from appearing: 23.9999 hours round to 86400 seconds
  // and give "00:00:00".
  long long s = static_cast<long long>(std::fmod(rounded, 86400.0));
  // Minus one hour becomes 82800 seconds, "23:00:00".
  if (s < 0) s += 86400;
  return twoDigits(s / 3600) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
}

std::string formatDegreesMinutesSeconds(double degrees) {
  if (!std::isfinite(degrees)) return "Unavailable";
  // The small addition keeps a product just under a whole second from losing that second.
  const double total = std::floor(degrees * 3600.0 + 0.0000001);
  const bool negative = total < 0;
  const long long s = static_cast<long long>(std::fabs(total));
  return (negative ? "-" : "") + std::to_string(s / 3600) + "\u00B0" + twoDigits(s / 60 % 60) + "\u2032" +
         twoDigits(s % 60) + "\u2033";
}

std::string dashaBalanceText(std::string_view lord, engine::Instant firstMahadashaEnd, engine::Instant birth) {
  // A year here is 365.25 days, or 31557600000 ms.
  const double years = static_cast<double>(firstMahadashaEnd - birth) / 31557600000.0;
  return std::string(lord) + " " + runtime::toFixed(years, 3) + " years";
}

}  // namespace kirav::jyotish
