/*
 * Finds KP lords and significators. A longitude is placed in a nakshatra, whose span is then cut
 * into nine unequal subs; the cusp function applies this to twelve house cusps. Significators
 * instead join the houses occupied and owned by a planet and by its star lord.
 */
#include "kirav/engine/kp.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/houses.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

KpPoint computeKpSubLord(double longitude) {
  if (!std::isfinite(longitude))
    throw RangeError("longitude must be a finite number, got " + runtime::numberToString(longitude));
  const double l = normalizeDegrees(longitude);
  // The clamp keeps the index within the 27 nakshatras even if rounding near 360 degrees brings
  // the quotient to 27.
  const int n = std::clamp(static_cast<int>(std::floor(l / NAKSHATRA_SPAN)), 0, 26);
  const double d = l - n * NAKSHATRA_SPAN;
  const int star = NAKSHATRA_LORDS[n];
  const int first = static_cast<int>(std::find(KP_SUB_ORDER.begin(), KP_SUB_ORDER.end(), star) - KP_SUB_ORDER.begin());
  // Starts as the last lord in the cycle, so a point that rounding leaves beyond the ninth sum
  // still has a sub lord.
  int sub = KP_SUB_ORDER[(first + 8) % 9];
  double end = 0;
  for (int k = 0; k < 9; ++k) {
    const int lord = KP_SUB_ORDER[(first + k) % 9];
    // Each sub takes its lord's share of 120 years: a 20-year lord gets one sixth of the span. The
    // strict comparison below gives a point on a border to the next lord.
    end += VIMSHOTTARI_YEARS_BY_GRAHA[lord] / 120.0 * NAKSHATRA_SPAN;
    if (end > d) {
      sub = lord;
      break;
    }
  }
  const int rashi = rashiIndex(l);
  return {l,
          rashi,
          n,
          std::string(GRAHA_NAMES[SIGN_LORDS[rashi]]),
          std::string(GRAHA_NAMES[star]),
          std::string(GRAHA_NAMES[sub])};
}

std::array<KpPoint, 12> computeKpCuspalSubLords(Instant t, const GeoLocation& location, const KpOptions& options) {
  const HouseTable table =
      computeBhava(t, location, {options.ayanamsa, options.language, "placidus-kp", options.lagnaType});
  std::array<KpPoint, 12> out;
  for (int h = 0; h < 12; ++h) out[h] = computeKpSubLord(table.houses[h].cuspLongitude);
  return out;
}

KpSignificators computeKpSignificators(const RashiChart& chart) {
  const int lagna = chart.lagna.rashi.index;
  const auto owned = [&](int g) {
    std::vector<int> houses;
    // Rahu and Ketu own no signs here, so they add only the houses they or their star lord occupy.
    if (g >= 7) return houses;
    for (int s : OWN_SIGNS[g])
      if (s >= 0) houses.push_back((s - lagna + 12) % 12 + 1);
    return houses;
  };
  KpSignificators out;
  for (int g = 0; g < 9; ++g) {
    const ChartPlanet& p = chart.planets[g];
    const int star = NAKSHATRA_LORDS[std::clamp(static_cast<int>(std::floor(p.longitude / NAKSHATRA_SPAN)), 0, 26)];
    // The set drops repeats and sorts, so a planet that is its own star lord lists each house
    // once.
    std::set<int> houses = {p.house, chart.planets[star].house};
    for (int h : owned(g)) houses.insert(h);
    for (int h : owned(star)) houses.insert(h);
    out.byPlanet[g].assign(houses.begin(), houses.end());
    for (int h : houses)
      if (h >= 1 && h <= 12) out.byHouse[h - 1].push_back(p.planet);
  }
  return out;
}

RashiChart computePrashnaChart(Instant t, const GeoLocation& location, const PrashnaOptions& options) {
  return computeRashiChart(
      t, location, {options.ayanamsa, options.language, options.nodeType, options.houseSystem, options.lagnaType});
}

}  // namespace kirav::engine
