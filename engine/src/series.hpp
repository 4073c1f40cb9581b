#pragma once
// Evaluation of the three flat series layouts. None allocates.

#include <cmath>

#include "kirav/engine/trig.hpp"

namespace kirav::engine::series {

// Sum of A sin(phi0 + phi1 T + phi2 T^2 + phi3 T^3 + phi4 T^4); 6 numbers per term.
inline double polynomialArgument(const double* t, int terms, double T) {
  double sum = 0.0;
  for (int i = 0; i < terms; ++i, t += 6)
    sum += t[0] * engineSin(t[1] + T * (t[2] + T * (t[3] + T * (t[4] + T * t[5]))));
  return sum;
}

// Sum of A sin(phi + nu T) times 1, T or T^2 for power code 0, 1 or other; 4 numbers per term.
inline double poisson(const double* t, int terms, double T) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < terms; ++i, t += 4) {
    const double v = t[0] * engineSin(t[1] + t[2] * T);
    if (t[3] == 0.0)
      s0 += v;
    else if (t[3] == 1.0)
      s1 += v;
    else
      s2 += v;
  }
  return s0 + T * s1 + T * T * s2;
}

// Sum of A cos(B + C tau) tau^k; 4 numbers per term, k = 0..5.
inline double vsop(const double* t, int terms, double tau) {
  const double powers[6] = {1.0, tau, tau * tau, tau * tau * tau, std::pow(tau, 4), std::pow(tau, 5)};
  double sum = 0.0;
  for (int i = 0; i < terms; ++i, t += 4) {
    const int k = static_cast<int>(t[3]);
    const double p = k >= 0 && k <= 5 ? powers[k] : std::pow(tau, k);
    sum += t[0] * engineCos(t[1] + t[2] * tau) * p;
  }
  return sum;
}

}  // namespace kirav::engine::series
