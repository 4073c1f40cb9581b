// The Earth interpolated across the planets' light times against the Earth's series evaluated
// at every retarded time, over 1900-2100.

#include <gtest/gtest.h>

#include <cmath>

#include "kirav/engine/planets.hpp"
#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::engine {
namespace {

// Compares two routes to the same position, so it measures only the error that interpolating the
// Earth adds.
TEST(PlanetsEarthSpan, InterpolatedEarthKeepsEveryPlanetWithinAHundredthOfAnArcsecond) {
  testing::WorstCase longitude, latitude;
  const char* names[] = {"Mercury", "Venus", "Mars", "Jupiter", "Saturn"};
  for (Instant t : testing::sweepInstants1900To2100(99)) {
    for (int b = 0; b < 5; ++b) {
      // The loop number picks both the enumerator and its label, so names must keep the order of
      // Planet.
      const auto body = static_cast<Planet>(b);
      const GeocentricPosition fast = planetGeocentric(body, t), direct = planetGeocentricDirect(body, t);
      const auto at = [&] { return toIsoString(t) + " " + names[b]; };
      // The remainder folds the difference into -180 to 180 degrees, so 359.999 against 0.001
      // counts as -0.002. The factor 3600 turns degrees into arcseconds.
      longitude.noteWith(std::remainder(fast.longitude - direct.longitude, 360.0) * 3600, at);
      latitude.noteWith((fast.latitude - direct.latitude) * 3600, at);
    }
  }
  testing::reportFigure("planets interpolated Earth vs direct, longitude", longitude, "\"", 0.01);
  testing::reportFigure("planets interpolated Earth vs direct, latitude", latitude, "\"", 0.01);
}

}  // namespace
}  // namespace kirav::engine
