/*
 * Finds the Gulika part of the day or night around an instant, and from it and the Sun's sidereal
 * longitude derives seven shadow points. Gulika and Mandi are ascendants at the start and middle
 * of that part; the other five follow from the Sun by arithmetic. Each point is given with its
 * sign and its house counted from the lagna sign.
 */
#include "kirav/engine/upagrahas.hpp"

#include <cmath>

#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::engine {

namespace {
// Zero-based eighths indexed by weekday from Sunday. On a Sunday with 12 hours of daylight, part 6
// starts 6 * 90 minutes, or 9 hours, after sunrise.
constexpr int kDayPart[7] = {6, 5, 4, 3, 2, 1, 0};
constexpr int kNightPart[7] = {2, 1, 0, 6, 5, 4, 3};
}  // namespace

GulikaPart gulikaPart(Instant t, const GeoLocation& location) {
  const Instant r = findPrecedingSunrise(t, location);
  const Instant s = getSunset(r, location);
  // The weekday of the local day that the sunrise opens (0 = Sunday).
  const auto local = static_cast<Instant>(std::llround(static_cast<double>(r) + location.longitude / 15 * kHourMs));
  // Longitude sets the local day here, not a time zone: 90 degrees east adds 6 hours. A birth
  // before dawn keeps the weekday of the previous sunrise.
  const int w = static_cast<int>(utcFields(local).weekday);
  if (t < s) {
    const double part = (s - r) / 8.0;
    const Instant start = r + static_cast<Instant>(std::llround(part * kDayPart[w]));
    return {start, start + static_cast<Instant>(std::llround(part)), true};
  }
  const Instant next = getSunrise(s + kMinuteMs, location);
  const double part = (next - s) / 8.0;
  const Instant start = s + static_cast<Instant>(std::llround(part * kNightPart[w]));
  return {start, start + static_cast<Instant>(std::llround(part)), false};
}

Upagrahas computeUpagrahas(Instant t, const GeoLocation& location, const UpagrahaOptions& options) {
  validateDate(t);
  validateLocation(location);
  checkAyanamsaType(options.ayanamsa);
  const LocaleTable& names = localeTable(options.language);
  const int lagnaSign = rashiIndex(computeLagna(t, location, options.ayanamsa, options.language).siderealLongitude);
  const auto point = [&](double longitude) {
    const double l = normalizeDegrees(longitude);
    const int s = rashiIndex(l);
    // Whole-sign house from 1 to 12. With lagna sign 10 and sign 1, (1 - 10 + 12) % 12 + 1 gives
    // 4.
    return UpagrahaPoint{l, s, names.masaNames[s], (s - lagnaSign + 12) % 12 + 1};
  };
  const GulikaPart part = gulikaPart(t, location);
  const auto lagnaAt = [&](Instant x) { return lagnaFrame(x, location, options.ayanamsa).siderealAscendantDeg; };
  Upagrahas u;
  u.gulika = point(lagnaAt(part.start));
  u.mandi = point(lagnaAt(part.start + (part.end - part.start) / 2));
  const double sun = getSiderealSunLongitude(t, options.ayanamsa);
  // Each point below feeds the next, so the order matters. A Sun at 100 gives about 233.33,
  // 126.67, 306.67, 53.33 and finally 70.
  u.dhuma = point(sun + 400.0 / 3);
  u.vyatipata = point(360 - u.dhuma.longitude);
  u.parivesha = point(u.vyatipata.longitude + 180);
  u.indrachapa = point(360 - u.parivesha.longitude);
  u.upaketu = point(u.indrachapa.longitude + 50.0 / 3);
  return u;
}

}  // namespace kirav::engine
