/*
 * Computes the Sun's apparent longitude, latitude and distance from series for the Earth. An
 * instant in milliseconds becomes days of terrestrial time from J2000, is moved back by the light
 * time, and that retarded time feeds the series. Turning the Earth's longitude by 180 degrees
 * gives the Sun's, to which nutation and the FK5 correction are added before the angle is
 * normalised.
 */
#include "kirav/engine/sun.hpp"

#include <cmath>

#include "../tables/series-tables.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/nutation.hpp"
#include "series.hpp"

namespace kirav::engine {
namespace {

namespace tb = tables;

constexpr double kAuKm = 149597870.7;
constexpr double kLightKmPerDay = 25902068371.2;
constexpr double kFk5CorrectionArcsec = -0.09033;          // VSOP87 to FK5 longitudes
constexpr double kLatitudeFk5Deg = 1.0877777777777778e-5;  // 0.03916 arcseconds

// Earth's radius vector for light time only (VSOP87D R, four terms), AU.
constexpr double kLightTimeR[] = {
    1.00014,   0.0,     0.0,       0.0,  //
    0.016707,  3.09846, 6283.0758, 0.0,  //
    0.00103,   1.1075,  6283.076,  1.0,  //
    0.0001396, 3.055,   12566.15,  0.0,
};

// The rounding serves just the delta T call, which takes a whole-millisecond instant; the day
// count keeps any fraction of a millisecond.
double ttDays(double ms) {
  return (ms - static_cast<double>(kJ2000Ms)) / kDayMs +
         deltaTSeconds(static_cast<Instant>(std::llround(ms))) / kSecondsPerDay;
}

// Retarded TT days: the Earth evaluated at d - light time stands in for light time and annual
// aberration together.
double retardedDays(double d) {
  // At a radius near 1 AU the shift is about 0.00578 days.
  const double r0 = series::vsop(kLightTimeR, 4, d / 365250.0);
  return d - r0 * kAuKm / kLightKmPerDay;
}

double geometricLongitudeDeg(double dRetarded) {
  static const series::VsopColumns solarL(tb::kVsopEarthLSolar, tb::kVsopEarthLSolarTerms);
  return series::vsop(solarL, dRetarded / 365250.0) * kRadToDeg + 180.0;
}

}  // namespace

double sunApparentLongitudeAt(double ms) {
  const double d = ttDays(ms);
  const double lon0 = geometricLongitudeDeg(retardedDays(d));
  // Nutation takes the unretarded time, in centuries; the arcsecond sum is divided by 3600 to give
  // degrees.
  return normalizeDegrees(lon0 + (computeNutation(d / 36525.0).dpsi + kFk5CorrectionArcsec) / 3600.0);
}

double sunApparentLongitude(Instant t) { return sunApparentLongitudeAt(static_cast<double>(t)); }

SunPosition sunPosition(Instant t) {
  const double d = ttDays(static_cast<double>(t));
  const double dr = retardedDays(d);
  const double tau = dr / 365250.0;
  const double lon0 = geometricLongitudeDeg(dr);
  SunPosition p;
  p.longitude = normalizeDegrees(lon0 + (computeNutation(d / 36525.0).dpsi + kFk5CorrectionArcsec) / 3600.0);
  const double lon0Rad = lon0 / kRadToDeg;
  p.latitude = -series::vsop(tb::kVsopEarthBSolar, tb::kVsopEarthBSolarTerms, tau) * kRadToDeg +
               kLatitudeFk5Deg * (std::cos(lon0Rad) - std::sin(lon0Rad));
  p.distance = series::vsop(tb::kVsopEarthR, tb::kVsopEarthRTerms, tau);
  return p;
}

}  // namespace kirav::engine
