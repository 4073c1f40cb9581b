#pragma once
// Sunrise, sunset, moonrise and moonset for an observer; the topocentric altitude and azimuth
// of the Sun and the Moon. An event is the instant the body's upper limb meets the apparent
// horizon (34' of refraction); elevation moves the observer along the ellipsoid normal only.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/nutation.hpp"  // Vec3
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

enum class Body { Sun, Moon };
enum class HorizonEvent { Rise, Set };

// Earth and body constants.
inline constexpr double kEarthEquatorialRadiusKm = 6378.1366;
inline constexpr double kEarthAxisRatioSquared = 0.9933056020041345;  // (1 - f)^2, f = 1/298.25642
inline constexpr double kAuKm = 149597870.7;
inline constexpr double kSunRadiusAu = 0.004650467260962158;    // 695,700 km
inline constexpr double kMoonRadiusAu = 1.1618480877214785e-5;  // 1738.1 km
inline constexpr double kHorizonRefractionDeg = 34.0 / 60.0;

// First sunrise at or after `t` and no later than t + days * 86,400,000 ms. Validates the
// location. NO_SUNRISE (with the polar hint) when there is none; INVALID_DATE when the
// search would leave +-2^52 ms.
Instant getSunrise(Instant t, const GeoLocation& location, double days = 2);
// Likewise for sunset; NO_SUNSET when there is none.
Instant getSunset(Instant t, const GeoLocation& location, double days = 2);
// The Moon may skip a rise or set on a given day: no event gives nullopt, never an error.
std::optional<Instant> getMoonrise(Instant t, const GeoLocation& location, double days = 2);
std::optional<Instant> getMoonset(Instant t, const GeoLocation& location, double days = 2);

// The shared search behind the four above (location already validated).
std::optional<Instant> findHorizonEvent(Body body, HorizonEvent event, Instant t, const GeoLocation& location,
                                        double days);

// The events of one UTC day [dayIndex * 86,400,000, +86,400,000), each list ascending.
struct DayHorizonEvents {
  std::vector<Instant> rises;
  std::vector<Instant> sets;
};
DayHorizonEvents horizonEventsOfDay(Body body, const GeoLocation& location, int64_t dayIndex);

// The scan's altitude function at `ms`: the geometric topocentric altitude of the upper limb in
// degrees plus the fixed 34' of horizon refraction, so >= 0 means the limb has reached the
// apparent horizon. Interpolated positions.
double scanAltitudeFunction(Body body, const GeoLocation& location, double ms);

// Apparent topocentric altitude in degrees, refraction included, from the full series.
double bodyAltitude(Instant t, const GeoLocation& location, Body body);
double sunAltitude(Instant t, const GeoLocation& location);
bool isSunUp(Instant t, const GeoLocation& location);

// Azimuth in degrees from north through east, [0, 360), of a vector in true equatorial
// coordinates seen from (latitude, longitude) at the given Greenwich sidereal time (degrees).
double bodyAzimuth(const Vec3& v, double latitudeDeg, double longitudeDeg, double siderealTimeDeg);

// Saemundsson's refraction in degrees for the geometric (airless) altitude h in degrees: what
// is added to h to give the apparent altitude. 0 outside [-90, 90]; below -1 degree, the value
// at -1 degree scaled linearly down to 0 at -90.
double refraction(double geometricAltitudeDeg);

// Geometry shared with the eclipse module, all in true equatorial coordinates of date (AU).
Vec3 sunEquatorialAu(Instant t);
Vec3 moonEquatorialAu(Instant t);
// Observer's geocentric vector at Greenwich sidereal time `siderealTimeDeg`.
Vec3 observerGeocentricAu(const GeoLocation& location, double siderealTimeDeg);
// Geometric altitude in degrees of topocentric vector v (0 when |v| = 0).
double geometricAltitude(const Vec3& v, double latitudeDeg, double longitudeDeg, double siderealTimeDeg);

// Empties every rise/set memo table, the sidereal days included (benchmarks use it to
// measure cold calls).
void clearRiseSetMemo();

}  // namespace kirav::engine
