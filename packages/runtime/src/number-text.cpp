#include "kirav/runtime/number-text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kirav::runtime {
namespace {

using u128 = unsigned __int128;

// Decimal digits of an unsigned 128-bit integer: 19-digit groups by one 128-bit division
// each, the rest in 64-bit arithmetic.
std::string u128Digits(u128 n) {
  constexpr uint64_t kGroup = 10'000'000'000'000'000'000u;  // 10^19
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = end;
  while (n > UINT64_MAX) {
    uint64_t group = static_cast<uint64_t>(n % kGroup);
    n /= kGroup;
    for (int i = 0; i < 19; ++i) {
      *--p = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  }
  char head[24];
  const char* headEnd = std::to_chars(head, head + sizeof head, static_cast<uint64_t>(n)).ptr;
  std::string out(static_cast<const char*>(head), headEnd);
  out.append(p, end);
  return out;
}

constexpr u128 pow10u128(int f) {
  u128 r = 1;
  for (int i = 0; i < f; ++i) r *= 10;
  return r;
}

// "ddd" (the rounded value times 10^digits) -> "d.dd" with at least one integer digit.
std::string placePoint(std::string scaled, int digits, bool negative) {
  if (static_cast<int>(scaled.size()) <= digits) scaled.insert(0, static_cast<size_t>(digits + 1) - scaled.size(), '0');
  std::string out;
  out.reserve(scaled.size() + 2);
  if (negative) out.push_back('-');
  const size_t intDigits = scaled.size() - static_cast<size_t>(digits);
  out.append(scaled, 0, intDigits);
  if (digits > 0) {
    out.push_back('.');
    out.append(scaled, intDigits);
  }
  return out;
}

// toFixed for 0 <= digits <= 20 and 0 <= x < 1e21 in 128-bit integers. x = m * 2^e exactly;
// for e < 0 the value is below 2^53, so m * 10^digits < 2^120 and the quotient fits too.
std::string toFixedExact(double x, int digits, bool negative) {
  const auto bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0) return placePoint("0", digits, negative);
  if (e >= 0) {  // an integer below 1e21 < 2^70
    std::string scaled = u128Digits(static_cast<u128>(m) << e);
    scaled.append(static_cast<size_t>(digits), '0');
    return placePoint(std::move(scaled), digits, negative);
  }
  const u128 product = static_cast<u128>(m) * pow10u128(digits);
  const int shift = -e;
  u128 n = 0;
  if (shift < 128) {
    n = product >> shift;
    const u128 rest = product - (n << shift);
    const u128 half = u128{1} << (shift - 1);
    if (rest >= half) ++n;  // a tie goes to the larger n
  }
  // shift >= 128: the product is below 2^120 <= half a unit, so n stays 0.
  return placePoint(u128Digits(n), digits, negative);
}

// toFixed for any digit count, by long multiplication of the binary fraction: each step
// multiplies the fraction m / 2^s by ten and takes the integer part as the next digit. Exact,
// and free of the C locale's decimal point.
std::string toFixedLong(double x, int digits, bool negative) {
  const auto bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  if (m == 0 || e >= 0) return toFixedExact(x, 0, negative) + (digits > 0 ? "." + std::string(digits, '0') : "");
  const int s = -e;
  const uint64_t integerPart = s < 64 ? m >> s : 0;
  // The fraction's numerator below 2^s, in 32-bit words (least significant first).
  std::vector<uint32_t> num(static_cast<size_t>(s / 32 + 2), 0);
  const uint64_t fraction = s < 64 ? m & ((uint64_t{1} << s) - 1) : m;
  num[0] = static_cast<uint32_t>(fraction);
  num[1] = static_cast<uint32_t>(fraction >> 32);
  const size_t topWord = static_cast<size_t>(s / 32);
  const uint32_t topMask = (uint32_t{1} << (s % 32)) - 1;
  std::string kept = std::to_string(integerPart);
  for (int i = 0; i < digits; ++i) {
    uint64_t carry = 0;
    for (auto& word : num) {
      const uint64_t v = uint64_t{word} * 10 + carry;
      word = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    // The digit is what now stands at bit s and above.
    const uint64_t high = (static_cast<uint64_t>(num[topWord + 1]) << 32 | num[topWord]) >> (s % 32);
    kept.push_back(static_cast<char>('0' + high));
    num[topWord] &= topMask;
    num[topWord + 1] = 0;
  }
  // Round up when the rest is at least half a unit of the last digit: bit s - 1 is set.
  const int half = s - 1;
  if ((num[static_cast<size_t>(half / 32)] >> (half % 32)) & 1) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[static_cast<size_t>(i)];
  }
  return placePoint(std::move(kept), digits, negative);
}

}  // namespace

void appendNumberText(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (x == 0) {
    out.push_back('0');
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "Infinity" : "-Infinity";
    return;
  }
  // Shortest round-trip digits from to_chars' scientific form "d.ddde+XX", then laid out in a
  // stack buffer: at most 26 characters ("-0.000000" and 17 digits).
  char sci[32];
  const char* end = std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific).ptr;
  char digits[20];
  int k = 0;
  const char* p = sci;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  int exp10 = 0;
  ++p;
  if (*p == '+') ++p;
  std::from_chars(p, end, exp10);
  const int n = exp10 + 1;  // x = 0.digits * 10^n

  char buf[40];
  char* o = buf;
  if (x < 0) *o++ = '-';
  auto put = [&o](const char* from, int count) {
    std::memcpy(o, from, static_cast<size_t>(count));
    o += count;
  };
  auto zeros = [&o](int count) {
    std::memset(o, '0', static_cast<size_t>(count));
    o += count;
  };
  if (k <= n && n <= 21) {
    put(digits, k);
    zeros(n - k);
  } else if (0 < n && n <= 21) {
    put(digits, n);
    *o++ = '.';
    put(digits + n, k - n);
  } else if (-6 < n && n <= 0) {
    *o++ = '0';
    *o++ = '.';
    zeros(-n);
    put(digits, k);
  } else {
    *o++ = digits[0];
    if (k > 1) {
      *o++ = '.';
      put(digits + 1, k - 1);
    }
    *o++ = 'e';
    *o++ = n - 1 < 0 ? '-' : '+';
    o = std::to_chars(o, buf + sizeof buf, std::abs(n - 1)).ptr;
  }
  out.append(buf, o);
}

std::string numberToString(double x) {
  std::string out;
  appendNumberText(out, x);
  return out;
}

std::string toFixed(double x, int digits) {
  if (digits < 0 || digits > 100) throw std::range_error("toFixed() digits argument must be between 0 and 100");
  if (!std::isfinite(x) || std::fabs(x) >= 1e21) return numberToString(x);
  const bool negative = x < 0;  // -0 is not below zero
  x = std::fabs(x);
  return digits <= 20 ? toFixedExact(x, digits, negative) : toFixedLong(x, digits, negative);
}

double mathRound(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1;  // x - floor(x) is exact for every finite double
  if (r == 0 && std::signbit(x)) return -0.0;
  return r;
}

}  // namespace kirav::runtime
