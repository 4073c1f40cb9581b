#pragma once
// The engine's sine and cosine as inline kernels, so the series loops can interleave several
// independent terms. The operations are exactly those of engineSin/engineCos.

#include <bit>
#include <cmath>
#include <cstdint>

namespace kirav::engine::trig {

inline constexpr double kPi = 3.141592653589793;
// pi split in three so n * pi1 is exact for the n of any series argument.
inline constexpr double kPi1 = 3.141592651605606;
inline constexpr double kPi2 = 1.9841871617964912e-9;
inline constexpr double kPi3 = -2.4354103367885187e-18;

constexpr double factorial(int k) { return k <= 1 ? 1.0 : k * factorial(k - 1); }

struct Reduced {
  double r;           // in [-pi/2, pi/2]
  uint64_t signMask;  // the sign bit when n is odd: the result changes sign
};

// n = round(x / pi) (halves up), r = x - n*pi1 - n*pi2 - n*pi3.
inline Reduced reduce(double x) {
  const double q = x / kPi + 0.5;
  // floor and parity through an integer when it fits (every series argument does): the libm
  // floor and fmod calls would cost more than the polynomial.
  if (std::fabs(q) < 4.5e15) [[likely]] {
    auto k = static_cast<int64_t>(q);  // towards zero
    k -= static_cast<double>(k) > q;
    const double n = static_cast<double>(k);
    return {x - n * kPi1 - n * kPi2 - n * kPi3, static_cast<uint64_t>(k & 1) << 63};
  }
  const double n = std::floor(q);
  return {x - n * kPi1 - n * kPi2 - n * kPi3, std::fmod(n, 2.0) != 0.0 ? uint64_t{1} << 63 : 0};
}

// Taylor through r^15, Horner in r^2.
inline double sinPolynomial(double r) {
  const double r2 = r * r;
  double p = -1.0 / factorial(15);
  p = p * r2 + 1.0 / factorial(13);
  p = p * r2 - 1.0 / factorial(11);
  p = p * r2 + 1.0 / factorial(9);
  p = p * r2 - 1.0 / factorial(7);
  p = p * r2 + 1.0 / factorial(5);
  p = p * r2 - 1.0 / factorial(3);
  p = p * r2 + 1.0;
  return r * p;
}

// Taylor through r^16, Horner in r^2.
inline double cosPolynomial(double r) {
  const double r2 = r * r;
  double p = 1.0 / factorial(16);
  p = p * r2 - 1.0 / factorial(14);
  p = p * r2 + 1.0 / factorial(12);
  p = p * r2 - 1.0 / factorial(10);
  p = p * r2 + 1.0 / factorial(8);
  p = p * r2 - 1.0 / factorial(6);
  p = p * r2 + 1.0 / factorial(4);
  p = p * r2 - 1.0 / factorial(2);
  p = p * r2 + 1.0;
  return p;
}

// Negation by the sign bit: no data-dependent branch in the series loops.
inline double flipSign(double v, uint64_t mask) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) ^ mask); }

inline double sin(double x) {
  const Reduced a = reduce(x);
  return flipSign(sinPolynomial(a.r), a.signMask);
}

inline double cos(double x) {
  const Reduced a = reduce(x);
  return flipSign(cosPolynomial(a.r), a.signMask);
}

// Four lanes at once (AVX2 where the CPU has it, pairs of SSE2 or NEON registers otherwise):
// the same operations as above, lane by lane, so every lane's result is bit-identical to the
// scalar kernel's. floor(q) is the nearest integer by the 1.5 * 2^52 shift, less one where
// that rounded up.
// GCC notes that 32-byte vector arguments change the ABI without AVX; these kernels are always
// inlined, so no such vector ever crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Always inlined: a 32-byte vector must never cross a call between differently targeted code.
#define KIRAV_VECTOR_INLINE inline __attribute__((always_inline))

using Double4 = double __attribute__((vector_size(32)));
using Bits4 = int64_t __attribute__((vector_size(32)));

inline constexpr double kRoundShift = 6755399441055744.0;   // 1.5 * 2^52
inline constexpr double kVectorLimit = 2251799813685248.0;  // 2^51: the shift is exact below

// False when a lane is beyond the shift's range (the caller then uses the scalar kernel).
KIRAV_VECTOR_INLINE bool reduce4(Double4 x, Double4& r, Bits4& signMask) {
  const Double4 q = x / kPi + 0.5;
  const Bits4 big = (q >= kVectorLimit) | (q <= -kVectorLimit) | (q != q);
  if (big[0] | big[1] | big[2] | big[3]) return false;
  const Double4 nearest = (q + kRoundShift) - kRoundShift;
  const Double4 one = {1.0, 1.0, 1.0, 1.0};
  const Double4 n = nearest - (Double4)((Bits4)one & (nearest > q));
  r = x - n * kPi1 - n * kPi2 - n * kPi3;
  signMask = ((Bits4)(n + kRoundShift) & 1) << 63;
  return true;
}

KIRAV_VECTOR_INLINE Double4 sinPolynomial4(Double4 r) {
  const Double4 r2 = r * r;
  Double4 p = r2 * (-1.0 / factorial(15)) + 1.0 / factorial(13);
  p = p * r2 - 1.0 / factorial(11);
  p = p * r2 + 1.0 / factorial(9);
  p = p * r2 - 1.0 / factorial(7);
  p = p * r2 + 1.0 / factorial(5);
  p = p * r2 - 1.0 / factorial(3);
  p = p * r2 + 1.0;
  return r * p;
}

KIRAV_VECTOR_INLINE Double4 cosPolynomial4(Double4 r) {
  const Double4 r2 = r * r;
  Double4 p = r2 * (1.0 / factorial(16)) - 1.0 / factorial(14);
  p = p * r2 + 1.0 / factorial(12);
  p = p * r2 - 1.0 / factorial(10);
  p = p * r2 + 1.0 / factorial(8);
  p = p * r2 - 1.0 / factorial(6);
  p = p * r2 + 1.0 / factorial(4);
  p = p * r2 - 1.0 / factorial(2);
  p = p * r2 + 1.0;
  return p;
}

KIRAV_VECTOR_INLINE Double4 sin4(Double4 x) {
  Double4 r;
  Bits4 mask;
  if (!reduce4(x, r, mask)) [[unlikely]]
    return Double4{sin(x[0]), sin(x[1]), sin(x[2]), sin(x[3])};
  return (Double4)((Bits4)sinPolynomial4(r) ^ mask);
}

KIRAV_VECTOR_INLINE Double4 cos4(Double4 x) {
  Double4 r;
  Bits4 mask;
  if (!reduce4(x, r, mask)) [[unlikely]]
    return Double4{cos(x[0]), cos(x[1]), cos(x[2]), cos(x[3])};
  return (Double4)((Bits4)cosPolynomial4(r) ^ mask);
}

#pragma GCC diagnostic pop

}  // namespace kirav::engine::trig
