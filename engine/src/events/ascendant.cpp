/*
 * Finds the ecliptic degree rising at a place from local sidereal time, obliquity and latitude,
 * with a sidereal variant that takes off the ayanamsa.
 */
#include "kirav/engine/ascendant.hpp"

#include <cmath>

#include "kirav/engine/sidereal-time.hpp"

namespace kirav::engine {

double lagnaObliquity(double T) {
  return 23.439291111 - 0.013004167 * T - 0.000000164 * T * T + 0.000000504 * T * T * T;
}

double tropicalAscendant(double ramcDeg, double obliquityDeg, double latitudeDeg) {
  const double r = ramcDeg * kDegToRad, e = obliquityDeg * kDegToRad, phi = latitudeDeg * kDegToRad;
  // atan2 keeps the signs of both terms, which picks the rising point rather than the setting one:
  // ramcDeg 0 at latitude 0 gives 90.
  return normalizeDegrees(std::atan2(std::cos(r), -std::sin(e) * std::tan(phi) - std::cos(e) * std::sin(r)) /
                          kDegToRad);
}

double siderealAscendantAt(Instant t, const GeoLocation& location, std::string_view ayanamsa) {
  const double ramc = normalizeDegrees(siderealTimeAt(t) + location.longitude);
  const double ascendant = tropicalAscendant(ramc, lagnaObliquity(julianCenturiesUT(t)), location.latitude);
  return normalizeDegrees(ascendant - getAyanamsa(t, ayanamsa));
}

}  // namespace kirav::engine
