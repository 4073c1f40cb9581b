#pragma once
// The Sun from VSOP87D for the Earth (Bretagnon & Francou 1988), truncated, with light time
// and aberration folded into a retarded Earth, the FK5 correction and IAU 2000A nutation.

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

struct SunPosition {
  double longitude = 0;  // apparent, degrees [0, 360), true equinox of date
  double latitude = 0;   // degrees, not nutated
  double distance = 0;   // astronomical units
};

// Apparent tropical longitude, degrees [0, 360).
double sunApparentLongitude(Instant t);
// The same at a fractional millisecond instant.
double sunApparentLongitudeAt(double ms);
SunPosition sunPosition(Instant t);

}  // namespace kirav::engine
