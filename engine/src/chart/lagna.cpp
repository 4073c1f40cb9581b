/*
 * Computes ascendants and related points along two routes. lagnaFrame goes through local sidereal
 * time, obliquity and latitude to the tropical ascendant and midheaven, then takes off the
 * ayanamsa. timeLagna instead starts from the Sun's sidereal longitude at the last sunrise and
 * moves it on at a fixed rate per elapsed hour. Both routes end in lagnaPointOf, which derives the
 * sign, nakshatra and pada from one longitude in degrees.
 */
#include "kirav/engine/lagna.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// More than 24 hours, because where sunrise is getting later two of them lie slightly over a day
// apart.
constexpr int64_t kSearchBackMs = 30 * kHourMs;
// Consecutive sunrises are separated by a sunset, so none follows another within an hour.
constexpr int64_t kNextSunriseGapMs = kHourMs;
constexpr int kMaxSunriseRounds = 8;  // a 30-hour window holds at most two sunrises
constexpr std::size_t kMaxEchoedChars = 100;

// Going forward across 0 works too: from 350 to 20 is -330, which wraps to 30.
double arcForward(double from, double to) { return normalizeDegrees(to - from); }

LagnaPoint timeLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa, std::string_view language,
                     double degreesPerHour) {
  validateDate(t);
  validateLocation(location);
  checkAyanamsaType(ayanamsa);
  const Instant sunrise = findPrecedingSunrise(t, location);
  // Taken at sunrise, not at t, so the result equals the Sun's longitude at sunrise and grows from
  // there: Sun at 100, three hours later, 30 degrees per hour gives 190.
  const double sun = getSiderealSunLongitude(sunrise, ayanamsa);
  const double hours = static_cast<double>(t - sunrise) / static_cast<double>(kHourMs);
  return lagnaPointOf(normalizeDegrees(sun + degreesPerHour * hours), language);
}

}  // namespace

LagnaModel lagnaModelOf(std::string_view lagnaType) {
  // The position in LAGNA_TYPES becomes the enum value, so both must list the models in the same
  // order.
  for (std::size_t i = 0; i < std::size(LAGNA_TYPES); ++i)
    if (LAGNA_TYPES[i] == lagnaType) return static_cast<LagnaModel>(i);
  throw PanchangError(
      PanchangErrorCode::InvalidInput,
      "unknown lagna type \"" + std::string(lagnaType.substr(0, kMaxEchoedChars)) + "\"; expected one of mean, true");
}

double lagnaObliquityAt(Instant t, LagnaModel model) {
  if (model == LagnaModel::Mean) return lagnaObliquity(julianCenturiesUT(t));
  const double T = julianCenturiesTT(t);
  // Both terms are in arcseconds, hence the division by 3600. deps is the nutation in obliquity
  // that the mean model leaves out.
  return (meanObliquity(T) + computeNutation(T).deps) / 3600.0;
}

double tropicalMidheaven(double ramcDeg, double obliquityDeg) {
  const double r = ramcDeg * kDegToRad, e = obliquityDeg * kDegToRad;
  // The cosine of the obliquity is positive, so atan2 keeps the midheaven in the same quadrant as
  // ramcDeg.
  return normalizeDegrees(std::atan2(std::sin(r), std::cos(r) * std::cos(e)) / kDegToRad);
}

LagnaFrame lagnaFrame(Instant t, const GeoLocation& location, std::string_view ayanamsa, LagnaModel model) {
  LagnaFrame f;
  f.ayanamsaDeg = getAyanamsa(t, ayanamsa);
  // East longitude counts as positive: sidereal time 350 and longitude 77 give 427, wrapped to 67.
  f.ramcDeg = normalizeDegrees(siderealTimeAt(t) + location.longitude);
  f.obliquityDeg = lagnaObliquityAt(t, model);
  f.latitudeDeg = location.latitude;
  f.tropicalAscendantDeg = tropicalAscendant(f.ramcDeg, f.obliquityDeg, f.latitudeDeg);
  f.tropicalMidheavenDeg = tropicalMidheaven(f.ramcDeg, f.obliquityDeg);
  f.siderealAscendantDeg = normalizeDegrees(f.tropicalAscendantDeg - f.ayanamsaDeg);
  f.siderealMidheavenDeg = normalizeDegrees(f.tropicalMidheavenDeg - f.ayanamsaDeg);
  return f;
}

LagnaPoint lagnaPointOf(double siderealLongitude, std::string_view language) {
  const double l = normalizeDegrees(siderealLongitude);
  const LocaleTable& names = localeTable(language);
  LagnaPoint p;
  p.siderealLongitude = l;
  p.rashi.index = rashiIndex(l);
  p.rashi.name = names.masaNames[p.rashi.index];
  p.degreeInRashi = degreeInRashi(l);
  const NakshatraInfo n = nakshatraInfo(l, language);
  p.nakshatra.index = n.index;
  p.nakshatra.name = n.name;
  p.pada = n.pada;
  return p;
}

LagnaPoint computeLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa, std::string_view language,
                        std::string_view lagnaType) {
  validateDate(t);
  validateLocation(location);
  const LagnaModel model = lagnaModelOf(lagnaType);
  return lagnaPointOf(lagnaFrame(t, location, ayanamsa, model).siderealAscendantDeg, language);
}

// Looks back 30 hours, takes a sunrise there and steps forward to the latest one. With sunrise
// near 06:00 and t at 10:00, the window opens at 04:00 the day before, so yesterday's sunrise is
// found first and the loop moves on to today's.
Instant findPrecedingSunrise(Instant t, const GeoLocation& location) {
  validateLocation(location);
  const auto windowDays = [&](Instant from) { return static_cast<double>(t - from) / static_cast<double>(kDayMs); };
  const Instant from = t - kSearchBackMs;
  // Raises the rise search's own NO_SUNRISE (with its polar hint) when the window is empty.
  const Instant found = getSunrise(from, location, windowDays(from));
  Instant s = found;
  // Walk forward to the last sunrise that is still at or before t. Each search starts an hour
  // after the previous sunrise and ends at t, so none can land after the birth.
  for (int round = 0; round < kMaxSunriseRounds && t - s > kNextSunriseGapMs; ++round) {
    const Instant next = s + kNextSunriseGapMs;
    auto n = findHorizonEvent(Body::Sun, HorizonEvent::Rise, next, location, windowDays(next));
    if (!n || *n > t || *n <= s) break;
    s = *n;
  }
  return s;
}

LagnaPoint computeHoraLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa,
                            std::string_view language) {
  return timeLagna(t, location, ayanamsa, language, 30.0);
}

LagnaPoint computeGhatiLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa,
                             std::string_view language) {
  // One sign per ghati of 24 minutes: 30 degrees * 60 / 24 per hour.
  return timeLagna(t, location, ayanamsa, language, 30.0 * 60.0 / 24.0);
}

LagnaPoint computeBhavaLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa,
                             std::string_view language) {
  return timeLagna(t, location, ayanamsa, language, 15.0);
}

// Entry 0 is the first cusp; a, i, d and m sit at entries 0, 3, 6 and 9, and each arc between them
// is cut in three. With a = 100 and m = 20, i is 200 and d is 280, so the first arc of 100 puts
// cusps near 133.3 and 166.7, and the last arc of 80 near 46.7 and 73.3.
std::array<double, 12> sripatiCusps(double a, double m) {
  const double i = normalizeDegrees(m + 180.0);
  const double d = normalizeDegrees(a + 180.0);
  const double s = arcForward(a, i), o = arcForward(i, d), u = arcForward(d, m), h = arcForward(m, a);
  return {normalizeDegrees(a),
          normalizeDegrees(a + s / 3),
          normalizeDegrees(a + 2 * s / 3),
          i,
          normalizeDegrees(i + o / 3),
          normalizeDegrees(i + 2 * o / 3),
          d,
          normalizeDegrees(d + u / 3),
          normalizeDegrees(d + 2 * u / 3),
          normalizeDegrees(m),
          normalizeDegrees(m + h / 3),
          normalizeDegrees(m + 2 * h / 3)};
}

LagnaPoint computeSripatiLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa,
                               std::string_view language, SripatiOptions options) {
  validateDate(t);
  validateLocation(location);
  const LagnaFrame f = lagnaFrame(t, location, ayanamsa, lagnaModelOf(options.lagnaType));
  LagnaPoint p = lagnaPointOf(f.siderealAscendantDeg, language);
  // The cusps are sidereal, since both angles already have the ayanamsa removed.
  if (options.includeCusps) p.cusps = sripatiCusps(f.siderealAscendantDeg, f.siderealMidheavenDeg);
  return p;
}

}  // namespace kirav::engine
