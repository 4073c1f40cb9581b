#pragma once
// The rising point of the ecliptic (ascendant) from the sidereal time, the obliquity and the
// latitude: what the chart's lagna and the almanac's table of rising signs both stand on.

#include <string_view>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

// Mean obliquity of the ecliptic on the UT century axis, degrees; used for the lagna and the
// houses only: 23.439291111 - 0.013004167 T - 0.000000164 T^2 + 0.000000504 T^3.
double lagnaObliquity(double centuriesUT);

// Tropical ascendant (degrees [0, 360)) from the right ascension of the meridian, the
// obliquity and the geographic latitude (all degrees).
double tropicalAscendant(double ramcDeg, double obliquityDeg, double latitudeDeg);

// Sidereal ascendant at the instant and place on the mean obliquity and the apparent sidereal
// time (the chart's default lagna), degrees [0, 360). No validation.
double siderealAscendantAt(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa);

}  // namespace kirav::engine
