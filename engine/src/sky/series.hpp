#pragma once
// Evaluation of the three flat series layouts. None allocates.

namespace kirav::engine::series {

// Sum of A sin(phi0 + phi1 T + phi2 T^2 + phi3 T^3 + phi4 T^4); 6 numbers per term.
double polynomialArgument(const double* t, int terms, double T);

// Sum of A sin(phi + nu T) times 1, T or T^2 for power code 0, 1 or other; 4 numbers per term.
double poisson(const double* t, int terms, double T);

// Sum of A cos(B + C tau) tau^k; 4 numbers per term, k = 0..5 (any other k: a general power).
double vsop(const double* t, int terms, double tau);

}  // namespace kirav::engine::series
