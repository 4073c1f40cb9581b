// The Earth interpolated across the planets' light times against the Earth's series evaluated
// at every retarded time, over 1900-2100.

#include <gtest/gtest.h>

#include <cmath>

#include "kirav/engine/planets.hpp"
#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k1900 = -2'208'988'800'000;
constexpr Instant k2100 = 4'102'444'800'000;

TEST(PlanetsEarthSpan, InterpolatedEarthKeepsEveryPlanetWithinAHundredthOfAnArcsecond) {
  const int n = testing::largeSweep() ? 20000 : 300;
  const double step = static_cast<double>(k2100 - k1900) / n;
  testing::WorstCase longitude, latitude;
  const char* names[] = {"Mercury", "Venus", "Mars", "Jupiter", "Saturn"};
  for (int i = 0; i < n; ++i) {
    const Instant t = k1900 + static_cast<Instant>(i * step) + (i % 24) * 3'600'000 + 99;
    for (int b = 0; b < 5; ++b) {
      const auto body = static_cast<Planet>(b);
      const GeocentricPosition fast = planetGeocentric(body, t), direct = planetGeocentricDirect(body, t);
      const auto at = [&] { return toIsoString(t) + " " + names[b]; };
      longitude.noteWith(std::remainder(fast.longitude - direct.longitude, 360.0) * 3600, at);
      latitude.noteWith((fast.latitude - direct.latitude) * 3600, at);
    }
  }
  testing::reportFigure("planets interpolated Earth vs direct, longitude", longitude, "\"", 0.01);
  testing::reportFigure("planets interpolated Earth vs direct, latitude", latitude, "\"", 0.01);
}

}  // namespace
}  // namespace kirav::engine
