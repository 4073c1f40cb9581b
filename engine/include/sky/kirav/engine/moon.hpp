#pragma once
// The Moon from ELP2000-82B (Chapront-Touze & Chapront 1988, constants fitted to DE200/LE200),
// truncated, with light time, IAU 2006 precession and IAU 2000A nutation.

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

// Geocentric apparent position; longitude in [0, 360), latitude in degrees.
struct MoonPosition {
  double longitude = 0;  // degrees, true equinox of date
  double latitude = 0;   // degrees, mean ecliptic of date
  double distance = 0;   // kilometres
};

// Apparent tropical longitude, degrees [0, 360): full longitude series, 35-term latitude.
double moonApparentLongitude(Instant t);
// The same at a fractional millisecond instant (interpolation nodes fall between milliseconds).
double moonApparentLongitudeAt(double ms);
// Full longitude, latitude and distance series.
MoonPosition moonPosition(Instant t);
// Full longitude and latitude, reduced (77 + 11 term) distance.
MoonPosition moonPositionReduced(Instant t);

// The Moon's true (osculating) ascending node: where the instantaneous orbit (the plane of the
// geocentric position and velocity, velocity by a symmetric difference of +-kNodeStepDays)
// crosses the mean ecliptic of date northwards; longitude on the true equinox of date, degrees
// [0, 360). Geometric: no light time. The full longitude series with the node's own longer
// latitude series (517 + 1007 terms), since a latitude term's rate tilts the orbit as much as
// the term itself: within 1" of the reference's true node over 1900-2100.
inline constexpr double kNodeStepDays = 1.0 / 144.0;  // 10 minutes: halving it moves the node < 0.001"
double osculatingLunarNode(Instant t);
// The same at a fractional millisecond instant and with a chosen difference step.
double osculatingLunarNodeAt(double ms, double stepDays);

// (moon - sun) apparent longitude, degrees [0, 360).
double lunarElongation(Instant t);

}  // namespace kirav::engine
