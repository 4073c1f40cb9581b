/*
 * Evaluates the nutation series, gives the mean obliquity, and carries ecliptic positions into the
 * mean frame of date. For nutation, the time in centuries becomes fourteen angles, then a table of
 * sines and cosines of their multiples, which two series sums combine into angles in arcseconds.
 * Results are kept in a per-thread memo keyed by time. The frame change is a chain of rotations
 * that leaves nutation out, so callers add it to the longitude themselves.
 */
#include "kirav/engine/nutation.hpp"

#include <array>
#include <cmath>

#include "../tables/series-tables.hpp"
#include "position-memo.hpp"
#include "trig-kernel.hpp"

namespace kirav::engine {
namespace {

constexpr double kArcsecToRad = 3.141592653589793 / 648000.0;
constexpr int kArguments = 14;
constexpr int kMaxMultiple = 5;

// Fundamental arguments (IERS Conventions 2003): l, l', F, D, Omega, the eight planetary mean
// longitudes Mercury..Neptune, and the general precession pA; radians.
std::array<double, kArguments> fundamentalArguments(double T) {
  // Coefficients are in arcseconds, and 1296000 of them make a full turn. The remainder keeps the
  // sign of its input, so early dates can give negative angles, which sine and cosine accept.
  auto delaunay = [T](double c0, double c1, double c2, double c3, double c4) {
    const double arcsec = c0 + T * (c1 + T * (c2 + T * (c3 + T * c4)));
    return std::fmod(arcsec, 1296000.0) * kArcsecToRad;
  };
  // An entry's position here is its column in the multiplier tables, so the order must not change.
  return {
      delaunay(485868.249036, 1717915923.2178, 31.8792, 0.051635, -0.0002447),
      delaunay(1287104.79305, 129596581.0481, -0.5532, 0.000136, -0.00001149),
      delaunay(335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417),
      delaunay(1072260.70369, 1602961601.209, -6.3706, 0.006593, -0.00003169),
      delaunay(450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939),
      4.402608842 + 2608.7903141574 * T,
      3.176146697 + 1021.3285546211 * T,
      1.753470314 + 628.3075849991 * T,
      6.203480913 + 334.06124267 * T,
      0.599546497 + 52.9690962641 * T,
      0.874016757 + 21.329910496 * T,
      5.481293872 + 7.4781598567 * T,
      5.311886287 + 3.8133035638 * T,
      (0.02438175 + 0.00000538691 * T) * T,
  };
}

// sin(k a) and cos(k a), k = 0..5, per argument.
struct Multiples {
  double s[kArguments][kMaxMultiple + 1];
  double c[kArguments][kMaxMultiple + 1];
};

void buildMultiples(const std::array<double, kArguments>& args, Multiples& m) {
  for (int i = 0; i < kArguments; ++i) {
    const double s1 = trig::sin(args[i]);
    const double c1 = trig::cos(args[i]);
    m.s[i][0] = 0.0;
    m.c[i][0] = 1.0;
    // Angle addition builds each multiple from the one before, so an argument costs one sine and
    // one cosine call.
    for (int k = 1; k <= kMaxMultiple; ++k) {
      m.s[i][k] = m.s[i][k - 1] * c1 + m.c[i][k - 1] * s1;
      m.c[i][k] = m.c[i][k - 1] * c1 - m.s[i][k - 1] * s1;
    }
  }
}

// A term's non-zero multipliers, gathered once so the sum skips the zeros without a branch.
struct CompactTerm {
  int count = 0;
  int argument[kArguments] = {};
  int multiple[kArguments] = {};
};

template <int N>
struct CompactTable {
  std::array<CompactTerm, N> terms{};
  // The input holds one row of 14 multipliers per term. A row starting 0, 0, 2, -2, 2 with zeros
  // after it gives count 3, arguments 2, 3, 4 and multiples 2, -2, 2.
  explicit CompactTable(const signed char* mults) {
    for (int j = 0; j < N; ++j) {
      CompactTerm& c = terms[j];
      for (int i = 0; i < kArguments; ++i) {
        const int m = mults[j * kArguments + i];
        if (m == 0) continue;
        c.argument[c.count] = i;
        c.multiple[c.count] = m;
        ++c.count;
      }
    }
  }
};

template <int N>
double sumSeries(const double* coeffs, const CompactTable<N>& table, const Multiples& m, double T) {
  double sum = 0.0;
  for (int j = 0; j < N; ++j) {
    const CompactTerm& term = table.terms[j];
    // Sine and cosine of a zero angle; each pass adds one multiple to it.
    double s = 0.0, c = 1.0;
    for (int q = 0; q < term.count; ++q) {
      const int i = term.argument[q];
      const int k = term.multiple[q];
      // Only non-negative multiples are stored: for k = -2, column 2 is read and the sine changes
      // sign.
      const int n = k < 0 ? -k : k;
      const double sk = k < 0 ? -m.s[i][n] : m.s[i][n];
      const double ck = m.c[i][n];
      const double ns = s * ck + c * sk;
      c = c * ck - s * sk;
      s = ns;
    }
    // Each term has a sine coefficient, a cosine coefficient and a flag. A non-zero flag
    // multiplies the term by T; its size has no effect.
    const double* t = coeffs + j * 3;
    const double value = t[0] * s + t[1] * c;
    sum += t[2] != 0.0 ? value * T : value;
  }
  return sum;
}

thread_local RingMemo<double, Nutation, 16> nutationRing;

}  // namespace

Nutation computeNutation(double T) {
  if (const Nutation* hit = nutationRing.get(T)) return *hit;
  Multiples m;
  buildMultiples(fundamentalArguments(T), m);
  // Built on the first memo miss, then read by all threads.
  static const CompactTable<tables::kNutationPsiTerms> psi(tables::kNutationPsiArgs);
  static const CompactTable<tables::kNutationEpsTerms> eps(tables::kNutationEpsArgs);
  const Nutation n{sumSeries(tables::kNutationPsi, psi, m, T), sumSeries(tables::kNutationEps, eps, m, T)};
  nutationRing.put(T, n);
  return n;
}

// In arcseconds: 84381.406 at T = 0, about 23.4393 degrees.
double meanObliquity(double T) {
  return 84381.406 + T * (-46.836769 + T * (-0.0001831 + T * (0.0020034 + T * (-0.000000576 + T * -0.0000000434))));
}

// The rotations preserve length, so r passes through unchanged and r = 1 gives a unit vector. T
// sets the target frame and may differ from the time of the position.
Vec3 toEclipticOfDate(double lambda, double beta, double r, double T) {
  const double cb = std::cos(beta);
  double x = r * cb * std::cos(lambda);
  double y = r * cb * std::sin(lambda);
  double z = r * std::sin(beta);

  // Laskar's P and Q: to the inertial mean ecliptic and equinox of J2000.
  const double P =
      T * (1.0180391e-5 + T * (4.7020439e-7 + T * (-5.417367e-10 + T * (-2.507948e-12 + T * 4.63486e-15))));
  const double Q =
      T * (-1.13469002e-4 + T * (1.2372674e-7 + T * (1.265417e-9 + T * (-1.371808e-12 + T * -3.20334e-15))));
  // This factor makes the matrix below a pure rotation; at T = 0 it is the identity.
  const double s = 2.0 * std::sqrt(1.0 - P * P - Q * Q);
  const double x1 = (1.0 - 2.0 * P * P) * x + 2.0 * P * Q * y + P * s * z;
  const double y1 = 2.0 * P * Q * x + (1.0 - 2.0 * Q * Q) * y - Q * s * z;
  const double z1 = -P * s * x + Q * s * y + (1.0 - 2.0 * P * P - 2.0 * Q * Q) * z;

  // Ecliptic to the mean equator of J2000 (no frame bias).
  const double eps0 = 84381.406 * kArcsecToRad;
  x = x1;
  y = std::cos(eps0) * y1 - std::sin(eps0) * z1;
  z = std::sin(eps0) * y1 + std::cos(eps0) * z1;

  // IAU 2006 precession angles without their constant terms, arcseconds.
  const double zeta =
      T * (2306.083227 + T * (0.2988499 + T * (0.01801828 + T * (-0.000005971 + T * -0.0000003173)))) * kArcsecToRad;
  const double zed =
      T * (2306.077181 + T * (1.0927348 + T * (0.01826837 + T * (-0.000028596 + T * -0.0000002904)))) * kArcsecToRad;
  const double theta =
      T * (2004.191903 + T * (-0.4294934 + T * (-0.04182264 + T * (-0.000007089 + T * -0.0000001274)))) * kArcsecToRad;
  auto rotateXY = [&](double a) {
    // The old x is still needed for y, so the new one waits in nx.
    const double nx = std::cos(a) * x - std::sin(a) * y;
    y = std::sin(a) * x + std::cos(a) * y;
    x = nx;
  };
  // Rotations do not commute: zeta, theta and zed must be applied in this order.
  rotateXY(zeta);
  const double nx = std::cos(theta) * x - std::sin(theta) * z;
  z = std::sin(theta) * x + std::cos(theta) * z;
  x = nx;
  rotateXY(zed);

  // Equator of date back to the ecliptic of date.
  const double eps = meanObliquity(T) * kArcsecToRad;
  // At T = 0 this exactly undoes the earlier tilt by eps0, since the precession angles are then
  // zero.
  const double ny = std::cos(eps) * y + std::sin(eps) * z;
  z = -std::sin(eps) * y + std::cos(eps) * z;
  y = ny;
  return {x, y, z};
}

}  // namespace kirav::engine
