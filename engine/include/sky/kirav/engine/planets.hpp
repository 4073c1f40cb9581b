#pragma once
// Geocentric planets from VSOP87D (truncated), with light time and aberration folded into
// retarded positions, the FK5 correction and IAU 2000A nutation; the lunar node.

#include <optional>
#include <string_view>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

enum class Planet { Mercury, Venus, Mars, Jupiter, Saturn };

// "mercury", "venus", "mars", "jupiter", "saturn"; nullopt for anything else.
std::optional<Planet> planetFromKey(std::string_view key);
std::string_view planetKey(Planet body);

struct GeocentricPosition {
  double longitude = 0;  // apparent tropical, degrees [0, 360)
  double latitude = 0;   // degrees, not nutated
  double distance = 0;   // astronomical units
};

// Memoised per (body, instant) in a per-thread table of 256 entries; callers get a copy.
GeocentricPosition planetGeocentric(Planet body, Instant t);
double planetLongitude(Planet body, Instant t);
// The same with the Earth's series evaluated at every retarded time instead of interpolated
// across them: the reference the interpolation is measured against. Not memoised.
GeocentricPosition planetGeocentricDirect(Planet body, Instant t);
// By body key; an unknown key raises RangeError.
GeocentricPosition planetGeocentric(std::string_view body, Instant t);
double planetLongitude(std::string_view body, Instant t);

// Mean ascending node of the Moon, degrees [0, 360), on the UT century axis.
double meanLunarNode(Instant t);
// The mean node with its largest periodic term, -1.4979 sin 2(D - F).
double trueLunarNode(Instant t);

// True when the tropical longitude decreases from one hour before to one hour after `t`.
bool isRetrograde(Planet body, Instant t);
bool isRetrograde(std::string_view body, Instant t);

}  // namespace kirav::engine
