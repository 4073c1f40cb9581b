#include "kirav/runtime/number-text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kirav::runtime {

std::string numberToString(double x) {
  if (std::isnan(x)) return "NaN";
  if (x == 0) return "0";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  std::string out;
  if (x < 0) {
    out.push_back('-');
    x = -x;
  }
  // Shortest round-trip digits from to_chars' scientific form "d.ddde+XX".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits.push_back(c);
  int exp10 = 0;
  std::string_view expText = sci.substr(epos + 1);
  if (expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;  // x = 0.digits * 10^n
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(n - 1 < 0 ? '-' : '+');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

namespace {

// Number of decimal places in the exact expansion of a finite double.
int exactFractionDigits(double x) {
  if (x == 0) return 0;
  int e = 0;
  double m = std::frexp(std::fabs(x), &e);  // x = m * 2^e, m in [0.5, 1)
  auto mantissa = static_cast<uint64_t>(std::ldexp(m, 53));  // exact: 53-bit integer
  int q = e - 53 + std::countr_zero(mantissa);
  return q >= 0 ? 0 : -q;
}

}  // namespace

std::string toFixed(double x, int digits) {
  if (digits < 0 || digits > 100) throw std::range_error("toFixed() digits argument must be between 0 and 100");
  if (std::isnan(x)) return "NaN";
  if (std::fabs(x) >= 1e21) return numberToString(x);
  std::string out;
  if (x < 0) {
    out.push_back('-');
    x = -x;
  }
  // Print the exact decimal expansion, then round half up by hand: glibc would round exact
  // ties to even, JavaScript picks the larger value.
  const int precision = std::max(digits + 1, exactFractionDigits(x));
  std::vector<char> buf(static_cast<size_t>(precision) + 32);
  int len = std::snprintf(buf.data(), buf.size(), "%.*f", precision, x);
  std::string exact(buf.data(), static_cast<size_t>(len));
  size_t point = exact.find('.');
  std::string kept = exact.substr(0, point) + exact.substr(point + 1, static_cast<size_t>(digits));
  bool roundUp = exact[point + 1 + static_cast<size_t>(digits)] >= '5';
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[static_cast<size_t>(i)];
  }
  size_t intDigits = kept.size() - static_cast<size_t>(digits);
  out.append(kept, 0, intDigits);
  if (digits > 0) {
    out.push_back('.');
    out.append(kept, intDigits);
  }
  return out;
}

double mathRound(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1;
  if (r == 0 && std::signbit(x)) return -0.0;
  return r;
}

}  // namespace kirav::runtime
