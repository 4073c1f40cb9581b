/*
 * Checks the engine's solar longitude, distance and latitude against dated events of known value
 * and against the Sun's motion through a year. The dated longitudes are compared through a
 * wrapping difference, because values just below 360 and just above 0 are neighbours. The yearly
 * sweep reads its first value before the loop and carries each value into the next comparison.
 */
#include "kirav/engine/sun.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kirav::engine {
namespace {

constexpr Instant kJan2024 = 1704067200000;  // 2024-01-01T00:00:00Z
constexpr Instant kHour = 3'600'000;

// Folds a difference into (-180, 180], so 359.999 against an expected 0 counts as -0.001, not as
// almost a full turn.
double wrap180(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// Published equinoxes and solstices (to the minute; the Sun moves 0.0007 degree a minute).
TEST(SunApparentLongitude, MeetsTheCardinalPointsAtTheEquinoxesAndSolstices) {
  struct Case {
    const char* when;
    Instant t;
    double longitude;
  };
  const Case cases[] = {
      {"2024-03-20T03:06Z", 1710903960000, 0.0},   {"2024-06-20T20:51Z", 1718916660000, 90.0},
      {"2024-09-22T12:44Z", 1727009040000, 180.0}, {"2024-12-21T09:21Z", 1734772860000, 270.0},
      {"2000-03-20T07:35Z", 953537700000, 0.0},
  };
  for (const Case& c : cases) EXPECT_LT(std::fabs(wrap180(sunApparentLongitude(c.t) - c.longitude)), 0.0015) << c.when;
  // Just before the March equinox the longitude is just below 360, never 360 itself.
  const double before = sunApparentLongitude(1710903960000 - 2 * kHour);
  EXPECT_GT(before, 359.9);
  EXPECT_LT(before, 360.0);
}

TEST(SunApparentLongitude, IncreasesThroughTheYear) {
  double previous = sunApparentLongitude(kJan2024);
  for (int i = 1; i <= 4 * 366; ++i) {
    const double now = sunApparentLongitude(kJan2024 + i * 6 * kHour);
    ASSERT_GE(now, 0.0);
    ASSERT_LT(now, 360.0);
    // Adding 360 before the remainder keeps the step positive across the March wrap: 0.1 after
    // 359.85 gives 0.25.
    const double step = std::fmod(now - previous + 360.0, 360.0);
    EXPECT_GT(step, 0.23) << i;  // 0.953 to 1.019 degrees a day
    EXPECT_LT(step, 0.26) << i;
    previous = now;
  }
}

TEST(SunPosition, DistanceAndLatitudeFollowTheEarthsOrbit) {
  struct Case {
    const char* when;
    Instant t;
    double distanceAu;
  };
  const Case cases[] = {
      {"perihelion 2024-01-03T00:39Z", 1704242340000, 0.9833},
      {"aphelion 2024-07-05T05:06Z", 1720155960000, 1.0167},
  };
  for (const Case& c : cases) {
    const SunPosition p = sunPosition(c.t);
    EXPECT_NEAR(p.distance, c.distanceAu, 0.0001) << c.when;
    // Exact equality: both entry points must give the same value for an instant.
    EXPECT_EQ(p.longitude, sunApparentLongitude(c.t));
    EXPECT_LT(std::fabs(p.latitude), 3e-4);
  }
}

}  // namespace
}  // namespace kirav::engine
