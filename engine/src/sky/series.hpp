#pragma once
// Evaluation of the three flat series layouts. None allocates.

#include <vector>

namespace kirav::engine::series {

// Sum of A sin(phi0 + phi1 T + phi2 T^2 + phi3 T^3 + phi4 T^4); 6 numbers per term.
double polynomialArgument(const double* t, int terms, double T);

// Sum of A sin(phi + nu T) times 1, T or T^2 for power code 0, 1 or other; 4 numbers per term.
double poisson(const double* t, int terms, double T);

// Sum of A cos(B + C tau) tau^k; 4 numbers per term, k = 0..5 (any other k: a general power).
double vsop(const double* t, int terms, double tau);

// A VSOP table in columns (amplitudes, phases, frequencies and powers apart), built once from
// the flat layout so the vector loop loads four terms at a time. vsop over the columns makes the
// same operations in the same order as vsop over the flat table: the same bits.
struct VsopColumns {
  explicit VsopColumns(const double* t, int terms);
  std::vector<double> a, b, c;
  std::vector<int> k;           // the power of each term
  std::vector<int> groupPower;  // per group of four terms: their common power, or -1
  int terms = 0;
  bool high = false;  // a power of 4 or more occurs
};
double vsop(const VsopColumns& t, double tau);
// tau^0 .. tau^5 as the VSOP loops take them, for several tables at one tau (without the
// fourth and fifth, which cost a pow each, unless `high`).
struct VsopPowers {
  explicit VsopPowers(double tau, bool high = true);
  double tau;
  double p[6];
};
double vsop(const VsopColumns& t, const VsopPowers& powers);

// The polynomial-argument and Poisson layouts in columns, likewise.
struct PolynomialColumns {
  explicit PolynomialColumns(const double* t, int terms);
  std::vector<double> a, p0, p1, p2, p3, p4;
  int terms = 0;
};
double polynomialArgument(const PolynomialColumns& t, double T);

struct PoissonColumns {
  explicit PoissonColumns(const double* t, int terms);
  std::vector<double> a, phi, nu, code;
  std::vector<int> groupCode;  // per group of four terms: their common factor index, or -1
  int terms = 0;
};
double poisson(const PoissonColumns& t, double T);

}  // namespace kirav::engine::series
