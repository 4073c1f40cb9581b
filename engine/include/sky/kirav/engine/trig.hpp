#pragma once
// The engine's own sine and cosine: a three-part reduction by pi and fixed Taylor polynomials,
// so every series term gives bit-identical results on every platform (no libm dependence).

namespace kirav::engine {

// sin(x), x in radians. |error| <= 6e-12 (largest near |x mod pi| = pi/2).
double engineSin(double x);
// cos(x), x in radians. |error| <= 5e-13.
double engineCos(double x);

}  // namespace kirav::engine
