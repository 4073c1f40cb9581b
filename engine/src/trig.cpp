#include "kirav/engine/trig.hpp"

#include <cmath>

namespace kirav::engine {
namespace {

// pi split in three so n * pi1 is exact for the n of any series argument.
constexpr double kPi = 3.141592653589793;
constexpr double kPi1 = 3.141592651605606;
constexpr double kPi2 = 1.9841871617964912e-9;
constexpr double kPi3 = -2.4354103367885187e-18;

constexpr double factorial(int k) { return k <= 1 ? 1.0 : k * factorial(k - 1); }

// r in [-pi/2, pi/2]; n odd flips the sign.
struct Reduced {
  double r;
  bool odd;
};

Reduced reduce(double x) {
  const double n = std::floor(x / kPi + 0.5);
  const double r = x - n * kPi1 - n * kPi2 - n * kPi3;
  return {r, std::fmod(n, 2.0) != 0.0};
}

}  // namespace

double engineSin(double x) {
  const auto [r, odd] = reduce(x);
  const double r2 = r * r;
  // Taylor through r^15, Horner in r^2.
  double p = -1.0 / factorial(15);
  p = p * r2 + 1.0 / factorial(13);
  p = p * r2 - 1.0 / factorial(11);
  p = p * r2 + 1.0 / factorial(9);
  p = p * r2 - 1.0 / factorial(7);
  p = p * r2 + 1.0 / factorial(5);
  p = p * r2 - 1.0 / factorial(3);
  p = p * r2 + 1.0;
  const double s = r * p;
  return odd ? -s : s;
}

double engineCos(double x) {
  const auto [r, odd] = reduce(x);
  const double r2 = r * r;
  // Taylor through r^16, Horner in r^2.
  double p = 1.0 / factorial(16);
  p = p * r2 - 1.0 / factorial(14);
  p = p * r2 + 1.0 / factorial(12);
  p = p * r2 - 1.0 / factorial(10);
  p = p * r2 + 1.0 / factorial(8);
  p = p * r2 - 1.0 / factorial(6);
  p = p * r2 + 1.0 / factorial(4);
  p = p * r2 - 1.0 / factorial(2);
  p = p * r2 + 1.0;
  return odd ? -p : p;
}

}  // namespace kirav::engine
