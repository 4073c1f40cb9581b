#pragma once
// Nutation (IAU 2000A, IERS Conventions 2010 tables 5.3a/5.3b, truncated to the 49 + 29 largest
// terms), the IAU 2006 mean obliquity, and the lunar-theory frame conversion to the mean
// ecliptic and equinox of date.

namespace kirav::engine {

struct Nutation {
  double dpsi = 0;  // nutation in longitude, arcseconds
  double deps = 0;  // nutation in obliquity, arcseconds
};

// Nutation at TT Julian centuries T from J2000. Recent values are kept in a per-thread ring of
// 16 entries keyed by the exact T.
Nutation computeNutation(double T);

// IAU 2006 mean obliquity of the ecliptic at TT centuries T, arcseconds.
double meanObliquity(double T);

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Rectangular coordinates in the mean ecliptic and equinox of date from spherical coordinates
// in the lunar theory's frame (mean ecliptic of date, departure point of J2000): Laskar's P, Q
// to the J2000 ecliptic, the J2000 obliquity to the equator, IAU 2006 precession to the equator
// of date, and the mean obliquity of date back to the ecliptic. lambda, beta in radians; r in
// any unit (the result has the same unit).
Vec3 toEclipticOfDate(double lambda, double beta, double r, double T);

}  // namespace kirav::engine
