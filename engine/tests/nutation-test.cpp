#include "kirav/engine/nutation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kirav::engine {
namespace {

constexpr double kArcsecToRad = 3.141592653589793 / 648000.0;

// Published values of the complete model; the 49 + 29 largest terms stay within a few
// milliarcseconds of them.
TEST(Nutation, LargestTermsReproduceTheFullModel) {
  struct Case {
    const char* source;
    double T, dpsi, deps, tolerance;
  };
  const Case cases[] = {
      // SOFA iauNut00a test case, 2006-01-01 TT: -0.9630909107115518e-5 and 0.4063239174001679e-4 rad.
      {"SOFA 2006", 0.06, -1.9865176, 8.3810324, 0.003},
      // Meeus, Astronomical Algorithms, example 22.a (1987-04-10 TT, IAU 1980 theory).
      {"Meeus 1987", -0.127296372348, -3.788, 9.443, 0.01},
  };
  for (const Case& c : cases) {
    const Nutation n = computeNutation(c.T);
    EXPECT_NEAR(n.dpsi, c.dpsi, c.tolerance) << c.source;
    EXPECT_NEAR(n.deps, c.deps, c.tolerance) << c.source;
  }
}

TEST(Nutation, RepeatedCallsAgree) {
  const Nutation a = computeNutation(0.123456789);
  const Nutation b = computeNutation(0.123456789);
  EXPECT_EQ(a.dpsi, b.dpsi);
  EXPECT_EQ(a.deps, b.deps);
  // Push the first value out of the 16-entry ring and compute it again.
  for (int i = 0; i < 20; ++i) (void)computeNutation(0.5 + i * 0.001);
  const Nutation c = computeNutation(0.123456789);
  EXPECT_EQ(a.dpsi, c.dpsi);
  EXPECT_EQ(a.deps, c.deps);
}

TEST(Nutation, StaysWithinTheModelsAmplitude) {
  for (int i = -100; i <= 100; ++i) {
    const Nutation n = computeNutation(i * 0.01);
    EXPECT_LT(std::fabs(n.dpsi), 19.5) << i;
    EXPECT_LT(std::fabs(n.deps), 10.3) << i;
  }
}

TEST(MeanObliquity, FollowsTheIau2006Polynomial) {
  EXPECT_EQ(meanObliquity(0.0), 84381.406);
  EXPECT_NEAR(meanObliquity(1.0), 84381.406 - 46.836769 - 0.0001831 + 0.0020034 - 0.000000576 - 0.0000000434, 1e-9);
  EXPECT_NEAR(meanObliquity(-1.0), 84381.406 + 46.836769 - 0.0001831 - 0.0020034 - 0.000000576 + 0.0000000434, 1e-9);
}

double longitudeOf(const Vec3& v) { return std::atan2(v.y, v.x); }

TEST(ToEclipticOfDate, IsTheIdentityAtJ2000) {
  for (double lambda : {0.0, 1.0, 2.5, 4.0, 6.0}) {
    const Vec3 v = toEclipticOfDate(lambda, 0.1, 2.0, 0.0);
    EXPECT_NEAR(v.x, 2.0 * std::cos(0.1) * std::cos(lambda), 1e-14);
    EXPECT_NEAR(v.y, 2.0 * std::cos(0.1) * std::sin(lambda), 1e-14);
    EXPECT_NEAR(v.z, 2.0 * std::sin(0.1), 1e-14);
  }
}

// From the departure point of J2000 to the equinox of date the longitude grows by the general
// precession, 5029.0966" a century; the length is kept.
TEST(ToEclipticOfDate, AddsThePrecessionOfTheEquinox) {
  struct Case {
    double T, precessionArcsec;
  };
  for (const Case c : {Case{1.0, 5029.0966 + 1.1120}, Case{-1.0, -5029.0966 + 1.1120}, Case{0.25, 1257.3436}}) {
    for (double lambda : {0.3, 2.0, 4.5}) {
      const Vec3 v = toEclipticOfDate(lambda, 0.0, 1.0, c.T);
      double shift = (longitudeOf(v) - lambda) / kArcsecToRad;
      if (shift > 648000) shift -= 1296000;
      if (shift < -648000) shift += 1296000;
      EXPECT_NEAR(shift, c.precessionArcsec, 2.0) << c.T << " " << lambda;
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0, 1e-14);
      EXPECT_LT(std::fabs(v.z), 1e-4);  // stays near the ecliptic of date
    }
  }
}

}  // namespace
}  // namespace kirav::engine
