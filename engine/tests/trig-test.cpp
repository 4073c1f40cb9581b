#include "kirav/engine/trig.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kirav::engine {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(EngineTrig, ZeroIsExact) {
  EXPECT_EQ(engineSin(0.0), 0.0);
  EXPECT_EQ(engineCos(0.0), 1.0);
}

// The polynomials stop at r^15 and r^16: the error peaks where the reduced argument is pi/2.
TEST(EngineTrig, TruncationErrorPeaksAtQuarterTurn) {
  const double shortfall = 1.0 - engineSin(kPi / 2);
  EXPECT_GT(shortfall, 5e-12);
  EXPECT_LT(shortfall, 7e-12);
  EXPECT_LT(std::fabs(engineCos(kPi / 2) - std::cos(kPi / 2)), 6e-13);
}

// Series arguments reach 1e4 radians; the three-part reduction keeps them as accurate as small
// ones.
TEST(EngineTrig, StaysWithinTruncationErrorAcrossSeriesArguments) {
  struct Range {
    double from, to;
  };
  for (const Range r : {Range{-4.0, 4.0}, Range{-1e4, -9.99e3}, Range{9.99e3, 1e4}, Range{8399.0, 8401.0}}) {
    double worstSin = 0, worstCos = 0;
    for (int i = 0; i <= 20000; ++i) {
      const double x = r.from + (r.to - r.from) * i / 20000.0;
      worstSin = std::fmax(worstSin, std::fabs(engineSin(x) - std::sin(x)));
      worstCos = std::fmax(worstCos, std::fabs(engineCos(x) - std::cos(x)));
    }
    EXPECT_LT(worstSin, 6.5e-12) << r.from;
    EXPECT_LT(worstCos, 6e-13) << r.from;
  }
}

TEST(EngineTrig, OddAndEvenSymmetryIsExact) {
  for (double x : {0.1, 1.0, 2.5, 3.2, 10.0, 123.456, 9876.54321}) {
    EXPECT_EQ(engineSin(-x), -engineSin(x)) << x;
    EXPECT_EQ(engineCos(-x), engineCos(x)) << x;
  }
}

TEST(EngineTrig, NonFiniteArgumentsGiveNaN) {
  EXPECT_TRUE(std::isnan(engineSin(NAN)));
  EXPECT_TRUE(std::isnan(engineCos(INFINITY)));
}

}  // namespace
}  // namespace kirav::engine
