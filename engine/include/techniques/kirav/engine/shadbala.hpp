#pragma once
// Shadbala, the six-fold strength of the seven visible grahas, and Bhava bala, the strength
// of the twelve houses built on it. Both need the sunrise and sunset around the birth.

#include <array>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

// Points on the 60-point scale of each component; drik may be negative.
struct GrahaStrength {
  double sthana = 0, dig = 0, kala = 0, chesta = 0, naisargika = 0, drik = 0, total = 0;
};
using ShadbalaResult = std::array<GrahaStrength, 7>;  // Sun..Saturn

struct BhavaStrength {
  double bhavadhipati = 0, dik = 0, drik = 0, sthana = 0, total = 0;
};
struct BhavaBalaResult {
  std::array<BhavaStrength, 12> houses;  // house 1 first
};

inline constexpr std::array<double, 7> DEEP_EXALTATION_LONGITUDE = {10, 33, 298, 165, 95, 357, 200};
inline constexpr std::array<double, 9> NAISARGIKA_BALA = {60, 51.43, 17.14, 25.71, 34.29, 42.86, 8.57, 0, 0};

// Errors of the chart (date, location, ayanamsa, node, house system) and NO_SUNRISE /
// NO_SUNSET where the day frame does not exist (polar day or night).
ShadbalaResult computeShadbala(Instant t, const GeoLocation& location, const ChartOptions& options = {});
BhavaBalaResult computeBhavaBala(Instant t, const GeoLocation& location, const ChartOptions& options = {});

// The same from a chart base already built (its D1 with the options' house system).
ShadbalaResult shadbalaOf(const ChartBase& base, const RashiChart& d1);
BhavaBalaResult bhavaBalaOf(const RashiChart& d1, const ShadbalaResult& shadbala);

// The individual rules, for the tests and the annual techniques.
double uchchaBala(int graha, double longitude);
double nathonnathaBala(int graha, Instant birth, Instant sunrise, Instant sunset);
double pakshaBala(int graha, double moonLongitude, double sunLongitude);
// Aspect weight of aspector `graha` at house offset 0..11, or 0 when it casts none there.
double aspectWeight(int graha, int offset);

}  // namespace kirav::engine
