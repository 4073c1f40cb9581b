#include "kirav/engine/trig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../src/sky/series.hpp"
#include "../src/sky/trig-kernel.hpp"

#pragma GCC diagnostic ignored "-Wpsabi"  // the four-lane kernels are always inlined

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

// The four-lane kernels the series use must give, lane by lane, the scalar kernel's bits,
// including at the reduction's half-way points and for arguments past the vector range.
TEST(EngineTrig, VectorLanesAreBitIdenticalToTheScalarKernel) {
  std::vector<double> xs = {0.0,        -0.0,   kPi / 2,           -kPi / 2,          kPi,  1.5 * kPi, 2.5 * kPi,
                            -2.5 * kPi, 1e-300, 8399.684731773914, -6283.07584999140, 1e15, -3e16,     1e300};
  for (int i = 0; i < 4000; ++i) xs.push_back(-2e4 + i * 10.0000037);
  while (xs.size() % 4) xs.push_back(0.5);
  for (std::size_t i = 0; i < xs.size(); i += 4) {
    const trig::Double4 x = {xs[i], xs[i + 1], xs[i + 2], xs[i + 3]};
    const trig::Double4 s = trig::sin4(x), c = trig::cos4(x);
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(s[lane], engineSin(xs[i + lane])) << xs[i + lane];
      EXPECT_EQ(c[lane], engineCos(xs[i + lane])) << xs[i + lane];
    }
  }
}

// The dispatched series (an AVX2 clone where the CPU has it) against the same sum written
// with the scalar kernel in the same lane order.
TEST(EngineTrig, SeriesSumsMatchTheScalarKernelBitForBit) {
  std::vector<double> table;
  const int terms = 37;  // four groups of eight and a scalar tail of five
  for (int i = 0; i < terms; ++i) table.insert(table.end(), {1.0 / (i + 1), 0.1 * i, 628.3 * i + 0.5, 1.0 * (i % 3)});
  for (double tau : {-0.1, 0.0, 0.024, 0.1}) {
    const double powers[3] = {1.0, tau, tau * tau};
    auto term = [&](int i) {
      const double* u = &table[i * 4];
      return u[0] * engineCos(u[1] + u[2] * tau) * powers[static_cast<int>(u[3])];
    };
    double s0[4] = {0, 0, 0, 0}, s1[4] = {0, 0, 0, 0}, rest = 0;
    int i = 0;
    for (; i + 8 <= terms; i += 8) {
      for (int lane = 0; lane < 4; ++lane) {
        s0[lane] += term(i + lane);
        s1[lane] += term(i + 4 + lane);
      }
    }
    for (; i < terms; ++i) rest += term(i);
    const double expected = (((s0[0] + s1[0]) + (s0[1] + s1[1])) + ((s0[2] + s1[2]) + (s0[3] + s1[3]))) + rest;
    EXPECT_EQ(series::vsop(table.data(), terms, tau), expected) << tau;
  }
}

}  // namespace
}  // namespace kirav::engine
