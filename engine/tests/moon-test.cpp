#include "kirav/engine/moon.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../src/sky/series.hpp"
#include "../src/tables/series-tables.hpp"
#include "kirav/engine/sun.hpp"

namespace kirav::engine {
namespace {

namespace tb = tables;
constexpr double kArcsecToRad = 3.141592653589793 / 648000.0;
constexpr Instant kJan2024 = 1704067200000;  // 2024-01-01T00:00:00Z

double wrap180(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// The theory's own check values (notice, table H): geocentric rectangular coordinates in the
// inertial mean ecliptic and equinox of J2000, km. Our truncated tables with the fitted
// constants must land within a few hundred metres.
TEST(MoonSeries, ReproduceTheTheorysCheckValues) {
  struct Case {
    double jd, x, y, z;
  };
  const Case cases[] = {
      {2469000.5, -361602.98536, 44996.99510, -30696.65316},  {2449000.5, -363132.34248, 35863.65378, -33196.00409},
      {2429000.5, -371577.58161, 75271.14315, -32227.94618},  {2409000.5, -373896.15893, 127406.79129, -30037.79225},
      {2389000.5, -346331.77361, 206365.40364, -28502.11732},
  };
  for (const Case& c : cases) {
    const double T = (c.jd - 2451545.0) / 36525.0;
    const double W1 =
        3.8103444305883 + T * (8399.684731773914 + T * (-2.8547284e-5 + T * (3.20170955e-8 + T * -1.53637456e-10)));
    const double lon = W1 + (series::polynomialArgument(tb::kElpLonMain, tb::kElpLonMainTerms, T) +
                             series::poisson(tb::kElpLonPert, tb::kElpLonPertTerms, T)) *
                                kArcsecToRad;
    const double lat = (series::polynomialArgument(tb::kElpLatMain, tb::kElpLatMainTerms, T) +
                        series::poisson(tb::kElpLatPert, tb::kElpLatPertTerms, T)) *
                       kArcsecToRad;
    const double r = series::polynomialArgument(tb::kElpDistMain, tb::kElpDistMainTerms, T) +
                     series::poisson(tb::kElpDistPert, tb::kElpDistPertTerms, T);
    const double x = r * std::cos(lat) * std::cos(lon), y = r * std::cos(lat) * std::sin(lon), z = r * std::sin(lat);
    // Laskar's P, Q: ecliptic of date to the ecliptic of J2000.
    const double P =
        T * (1.0180391e-5 + T * (4.7020439e-7 + T * (-5.417367e-10 + T * (-2.507948e-12 + T * 4.63486e-15))));
    const double Q =
        T * (-1.13469002e-4 + T * (1.2372674e-7 + T * (1.265417e-9 + T * (-1.371808e-12 + T * -3.20334e-15))));
    const double s = 2.0 * std::sqrt(1.0 - P * P - Q * Q);
    EXPECT_NEAR((1 - 2 * P * P) * x + 2 * P * Q * y + P * s * z, c.x, 0.25) << c.jd;
    EXPECT_NEAR(2 * P * Q * x + (1 - 2 * Q * Q) * y - Q * s * z, c.y, 0.25) << c.jd;
    EXPECT_NEAR(-P * s * x + Q * s * y + (1 - 2 * P * P - 2 * Q * Q) * z, c.z, 0.25) << c.jd;
  }
}

// The almanac's longitude uses the 35-term latitude; it may differ from the full series only
// by the leak of the latitude error through the frame rotation.
TEST(MoonApparentLongitude, AgreesWithTheFullSeries) {
  for (int i = 0; i < 200; ++i) {
    const Instant t = kJan2024 + i * 7'777'777'777LL - 700'000'000'000LL;
    const double reduced = moonApparentLongitude(t);
    const MoonPosition full = moonPosition(t);
    EXPECT_GE(reduced, 0.0);
    EXPECT_LT(reduced, 360.0);
    EXPECT_LT(std::fabs(wrap180(reduced - full.longitude)) * 3600, 0.05) << t;
    EXPECT_EQ(moonApparentLongitudeAt(static_cast<double>(t)), reduced);
  }
}

TEST(MoonPosition, ReducedDistanceStaysNearTheFullSeries) {
  for (int i = 0; i < 200; ++i) {
    const Instant t = kJan2024 + i * 3'333'333'333LL;
    const MoonPosition full = moonPosition(t);
    const MoonPosition reduced = moonPositionReduced(t);
    // Same angular series; only the scale of the rotated vector differs.
    EXPECT_NEAR(full.longitude, reduced.longitude, 1e-11);
    EXPECT_NEAR(full.latitude, reduced.latitude, 1e-11);
    EXPECT_NEAR(full.distance, reduced.distance, 3.0) << t;
    EXPECT_GT(full.distance, 356000.0);
    EXPECT_LT(full.distance, 407000.0);
    EXPECT_LT(std::fabs(full.latitude), 5.35);
  }
}

// Published syzygies (to the minute): the elongation passes 0 at new moon and 180 at full moon,
// moving about 0.5 degree an hour.
TEST(LunarElongation, CrossesZeroAtNewMoonAndHalfTurnAtFullMoon) {
  struct Case {
    const char* when;
    Instant t;
    double elongation;
  };
  const Case cases[] = {
      {"new moon 2024-01-11T11:57Z", 1704974220000, 0.0},
      {"full moon 2024-01-25T17:54Z", 1706205240000, 180.0},
      {"new moon 2024-04-08T18:21Z", 1712600460000, 0.0},
      {"full moon 2000-01-21T04:40Z", 948429600000, 180.0},
  };
  for (const Case& c : cases) {
    EXPECT_LT(std::fabs(wrap180(lunarElongation(c.t) - c.elongation)), 0.02) << c.when;
    EXPECT_LT(wrap180(lunarElongation(c.t - 3'600'000) - c.elongation), -0.3) << c.when;
    EXPECT_GT(wrap180(lunarElongation(c.t + 3'600'000) - c.elongation), 0.3) << c.when;
  }
}

}  // namespace
}  // namespace kirav::engine
