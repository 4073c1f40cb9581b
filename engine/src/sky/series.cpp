#include "series.hpp"

#include <cmath>

#include "trig-kernel.hpp"

// Terms go four to a vector, two vectors side by side, so independent sine chains overlap.
// Each lane does exactly the scalar kernel's operations, so the AVX2 and the baseline clones
// give the same bits (neither has fused multiply-add to contract into).
// ThreadSanitizer builds take the baseline only: the clones' ifunc resolver runs before the
// sanitizer's runtime is set up and crashes the program at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KIRAV_SERIES_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KIRAV_SERIES_CLONES
#endif

#pragma GCC diagnostic ignored "-Wpsabi"  // see trig-kernel.hpp

namespace kirav::engine::series {

using trig::Double4;

namespace {

KIRAV_VECTOR_INLINE double sumLanes(Double4 a, Double4 b) {
  const Double4 s = a + b;
  return (s[0] + s[1]) + (s[2] + s[3]);
}

KIRAV_VECTOR_INLINE double powerCodeFactor(const double (&factors)[3], double code) {
  return factors[code == 0.0 ? 0 : code == 1.0 ? 1 : 2];
}

KIRAV_VECTOR_INLINE double vsopPower(const double (&powers)[6], double tau, double k) {
  const int n = static_cast<int>(k);
  return n >= 0 && n <= 5 ? powers[n] : std::pow(tau, n);
}

// Four consecutive terms of each layout.
KIRAV_VECTOR_INLINE Double4 polynomialFour(const double* u, double T) {
  const Double4 a = {u[0], u[6], u[12], u[18]}, p0 = {u[1], u[7], u[13], u[19]}, p1 = {u[2], u[8], u[14], u[20]},
                p2 = {u[3], u[9], u[15], u[21]}, p3 = {u[4], u[10], u[16], u[22]}, p4 = {u[5], u[11], u[17], u[23]};
  return a * trig::sin4(p0 + T * (p1 + T * (p2 + T * (p3 + T * p4))));
}

KIRAV_VECTOR_INLINE Double4 poissonFour(const double* u, double T, const double (&factors)[3]) {
  const Double4 a = {u[0], u[4], u[8], u[12]}, phi = {u[1], u[5], u[9], u[13]}, nu = {u[2], u[6], u[10], u[14]},
                f = {powerCodeFactor(factors, u[3]), powerCodeFactor(factors, u[7]), powerCodeFactor(factors, u[11]),
                     powerCodeFactor(factors, u[15])};
  return a * trig::sin4(phi + nu * T) * f;
}

KIRAV_VECTOR_INLINE Double4 vsopFour(const double* u, double tau, const double (&powers)[6]) {
  const Double4 a = {u[0], u[4], u[8], u[12]}, b = {u[1], u[5], u[9], u[13]}, c = {u[2], u[6], u[10], u[14]},
                p = {vsopPower(powers, tau, u[3]), vsopPower(powers, tau, u[7]), vsopPower(powers, tau, u[11]),
                     vsopPower(powers, tau, u[15])};
  return a * trig::cos4(b + c * tau) * p;
}

}  // namespace

KIRAV_SERIES_CLONES double polynomialArgument(const double* t, int terms, double T) {
  Double4 s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
  int i = 0;
  for (; i + 8 <= terms; i += 8, t += 48) {
    s0 += polynomialFour(t, T);
    s1 += polynomialFour(t + 24, T);
  }
  double rest = 0.0;
  for (; i < terms; ++i, t += 6) rest += t[0] * trig::sin(t[1] + T * (t[2] + T * (t[3] + T * (t[4] + T * t[5]))));
  return sumLanes(s0, s1) + rest;
}

KIRAV_SERIES_CLONES double poisson(const double* t, int terms, double T) {
  const double factors[3] = {1.0, T, T * T};
  Double4 s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
  int i = 0;
  for (; i + 8 <= terms; i += 8, t += 32) {
    s0 += poissonFour(t, T, factors);
    s1 += poissonFour(t + 16, T, factors);
  }
  double rest = 0.0;
  for (; i < terms; ++i, t += 4) rest += t[0] * trig::sin(t[1] + t[2] * T) * powerCodeFactor(factors, t[3]);
  return sumLanes(s0, s1) + rest;
}

KIRAV_SERIES_CLONES double vsop(const double* t, int terms, double tau) {
  // Terms are grouped by power, so the last one holds the highest: the general powers are
  // only computed for the tables that have them.
  const bool high = terms > 0 && t[(terms - 1) * 4 + 3] >= 4.0;
  const double powers[6] = {
      1.0, tau, tau * tau, tau * tau * tau, high ? std::pow(tau, 4) : 0.0, high ? std::pow(tau, 5) : 0.0};
  Double4 s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0};
  int i = 0;
  for (; i + 8 <= terms; i += 8, t += 32) {
    s0 += vsopFour(t, tau, powers);
    s1 += vsopFour(t + 16, tau, powers);
  }
  double rest = 0.0;
  for (; i < terms; ++i, t += 4) rest += t[0] * trig::cos(t[1] + t[2] * tau) * vsopPower(powers, tau, t[3]);
  return sumLanes(s0, s1) + rest;
}

}  // namespace kirav::engine::series
