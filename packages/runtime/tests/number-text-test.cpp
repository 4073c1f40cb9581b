// JavaScript number text: tables of known answers, then a sweep of many doubles through
// Node (String(x), x.toFixed(0..20), Math.round(x), and toFixed up to 100 digits for some).

#include "kirav/runtime/number-text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "node-oracle.hpp"

namespace kr = kirav::runtime;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, ToStringUsesPlainNotationInsideTheJavaScriptRange) {
  // Plain notation runs from 1e-6 up to, but not including, 1e21, so the table has values on both
  // sides of each end. 9007199254740993.0 already rounds to ...992 when compiled, since 2^53 + 1
  // is not a double.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.0, "123456789"},
      {1e20, "100000000000000000000"},
      {123e18, "123000000000000000000"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {9007199254740993.0, "9007199254740992"},
      {std::nan(""), "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(kr::numberToString(x), text) << x;
}

TEST(NumberText, ToFixedRoundsTheExactBinaryValueWithTiesAwayFromZero) {
  // 0.125 is exact in binary, so two digits make a true tie and give 0.13. 1.005 is stored
  // slightly below its decimal form, so it is no tie and gives 1.00. A negative value that rounds
  // to zero keeps its sign, but -0.0 itself does not, and from 1e21 on the text is that of
  // numberToString.
  const std::vector<std::tuple<double, int, std::string>> cases = {
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {1.005, 2, "1.00"},
      {1.45, 1, "1.4"},
      {0.125, 2, "0.13"},
      {2.675, 2, "2.67"},
      {1.25, 1, "1.3"},
      {-1.25, 1, "-1.3"},
      {8.345, 2, "8.35"},
      {123.456, 0, "123"},
      {0.0, 2, "0.00"},
      {-0.0, 2, "0.00"},
      {-0.001, 2, "-0.00"},
      {-0.4, 0, "-0"},
      {1e21, 2, "1e+21"},
      {-1e21, 0, "-1e+21"},
      {1e20, 2, "100000000000000000000.00"},
      {5e-324, 2, "0.00"},
      {kInf, 2, "Infinity"},
      {std::nan(""), 3, "NaN"},
      {0.000001, 7, "0.0000010"},
  };
  for (const auto& [x, digits, text] : cases) EXPECT_EQ(kr::toFixed(x, digits), text) << x << " " << digits;
}

TEST(NumberText, ToFixedWritesLongExpansionsExactly) {
  // The digits past the seventeenth are those of the stored binary value, not zeros: 0.1 is held
  // as slightly more than a tenth.
  EXPECT_EQ(kr::toFixed(0.1, 30), "0.100000000000000005551115123126");
  EXPECT_EQ(kr::toFixed(1.0, 100), "1." + std::string(100, '0'));
  EXPECT_EQ(kr::toFixed(0.5, 25), "0.5000000000000000000000000");
}

TEST(NumberText, ToFixedRefusesDigitCountsOutsideZeroToOneHundred) {
  EXPECT_THROW(kr::toFixed(1.0, -1), std::range_error);
  EXPECT_THROW(kr::toFixed(1.0, 101), std::range_error);
  EXPECT_NO_THROW(kr::toFixed(1.0, 100));
}

TEST(NumberText, MathRoundSendsHalvesTowardsPositiveInfinity) {
  EXPECT_EQ(kr::mathRound(2.5), 3.0);
  EXPECT_EQ(kr::mathRound(-2.5), -2.0);
  // This is the largest double below 0.5. Adding 0.5 to it rounds to 1.0, so a plain floor(x +
  // 0.5) would answer 1.
  EXPECT_EQ(kr::mathRound(0.49999999999999994), 0.0);
  EXPECT_EQ(kr::mathRound(4503599627370495.5), 4503599627370496.0);
  // 0.0 and -0.0 compare equal, so the sign of a zero result has to be tested through signbit.
  EXPECT_TRUE(std::signbit(kr::mathRound(-0.5)));
  EXPECT_TRUE(std::signbit(kr::mathRound(-0.0)));
  EXPECT_FALSE(std::signbit(kr::mathRound(0.4)));
  EXPECT_TRUE(std::isnan(kr::mathRound(std::nan(""))));
  EXPECT_EQ(kr::mathRound(-kInf), -kInf);
}

// The doubles of the sweep: edges, ties, decimal-looking values, and random bit patterns.
std::vector<double> sweepValues() {
  std::vector<double> v = {0.0,
                           -0.0,
                           std::nan(""),
                           kInf,
                           -kInf,
                           5e-324,
                           -5e-324,
                           std::numeric_limits<double>::denorm_min() * 12345,
                           std::numeric_limits<double>::min(),
                           std::nextafter(std::numeric_limits<double>::min(), 0.0),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           9007199254740991.0,
                           9007199254740992.0,
                           9007199254740994.0,
                           18446744073709551616.0,
                           999999999999999900000.0,
                           999999999999999934463.0};
  // Powers of ten are where digit counts and the notation change, so each is taken with its two
  // neighbouring doubles and two multiples, in both signs.
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, kInf), 1.5 * p, 9.999999 * p}) {
      v.push_back(x);
      v.push_back(-x);
    }
  }
  for (double x : {1.005,  1.45, 2.675,   8.345,    0.615,     10.235,  1.0049999999999999, 0.045, 1.255, 4.35,
                   0.0005, 1e-7, 1.23e-7, 0.000001, 0.0000015, 123.456, 1234.5678,          0.3,   0.7,   0.1 + 0.2}) {
    v.push_back(x);
    v.push_back(-x);
  }
  // Halves are ties both for mathRound and for toFixed with no digits, and the two treat negative
  // ones differently.
  for (int k = 0; k <= 200; ++k) {
    v.push_back(k + 0.5);
    v.push_back(-(k + 0.5));
  }
  // With m odd, m / 2^j has exactly j decimals and the last is a 5, so toFixed with j - 1 digits
  // meets a true tie: 3 / 2^2 = 0.75 at one digit.
  for (int j = 1; j <= 24; ++j)  // exact binary ties at every decimal place up to 24
    for (int m = 1; m < 40; m += 2) v.push_back(std::ldexp(static_cast<double>(m), -j));
  // The engine's sequence is fixed by the standard, but the mapping of uniform_int_distribution is
  // not, so the sweep repeats under one standard library and may differ under another.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; ++i) v.push_back(std::bit_cast<double>(rng()));
  std::uniform_int_distribution<int> exponent(-40, 72);
  for (int i = 0; i < 20000; ++i) {
    // Random bits fill the 52-bit mantissa, and an exponent field of 1023 makes the value lie in
    // [1, 2). Scaling by 2^-40 to 2^72 then keeps it near the sizes where toFixed has digits to
    // write, reaching just past 1e21.
    const uint64_t mantissa = rng() & ((uint64_t{1} << 52) - 1);
    const double m = std::bit_cast<double>(mantissa | (uint64_t{1023} << 52));  // [1, 2)
    v.push_back((rng() & 1 ? -1 : 1) * std::ldexp(m, exponent(rng)));
  }
  std::uniform_int_distribution<int64_t> integer(0, 1'000'000'000'000);
  for (int i = 0; i < 10000; ++i) {
    const int d = static_cast<int>(rng() % 11);
    v.push_back(static_cast<double>(integer(rng)) / std::pow(10.0, d));
    // Appending a 5 and dividing by one more power of ten gives a number that looks like a tie at
    // d digits: 12 with d = 1 gives 125 / 100 = 1.25. Many such values are not exact in binary and
    // so fall to one side.
    v.push_back(static_cast<double>(integer(rng) * 10 + 5) / std::pow(10.0, d + 1));  // decimal ties
  }
  return v;
}

// A trailing empty field would be dropped, since getline finds nothing after the last tab; the
// field count checked by the caller would then be short.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// The edges and ties at the front of the sweep, and every 25th value after them, also go
// through the long expansions up to 100 digits.
int maxDigitsFor(std::size_t i) { return i < 1500 || i % 25 == 0 ? 100 : 20; }

// numberToString writes both zeros as "0", so negative zero is spelled out here to keep its sign
// in the comparison with Node.
std::string mathRoundText(double x) {
  const double r = kr::mathRound(x);
  if (r == 0 && std::signbit(r)) return "-0";
  return kr::numberToString(r);
}

TEST(NumberText, AgreesWithNodeOnEveryDoubleOfTheSweep) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  const std::vector<double> values = sweepValues();
  std::string input;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char line[40];
    // The bits go over in hex, so the double arrives exactly, -0.0 included, without relying on
    // the decimal conversion under test. The digit limit after them tells how far toFixed is to
    // go.
    std::snprintf(line, sizeof line, "%016llx %d\n",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(values[i])), maxDigitsFor(i));
    input += line;
  }
  std::istringstream answers(kr::testing::runNodeScript(*node, "number-oracle.js", input));
  std::size_t mismatches = 0;
  std::size_t compared = 0;
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(std::getline(answers, line)) << "node answered " << i << " of " << values.size() << " lines";
    const auto fields = splitTabs(line);
    const double x = values[i];
    // Must come from the same function as the limit sent to Node, or the two sides would disagree
    // on the number of fields.
    const int maxDigits = maxDigitsFor(i);
    // String, Math.round, and toFixed for 0 to maxDigits make maxDigits + 3 fields: 23 for a limit
    // of 20, 103 for 100.
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(maxDigits + 3)) << line;
    // The order has to match the fields of the answer, as they are compared by position.
    std::vector<std::string> ours = {kr::numberToString(x), mathRoundText(x)};
    for (int k = 0; k <= maxDigits; ++k) ours.push_back(kr::toFixed(x, k));
    for (std::size_t f = 0; f < ours.size(); ++f) {
      ++compared;
      // Counts each difference but prints only the first ten.
      if (ours[f] != fields[f] && ++mismatches <= 10)
        ADD_FAILURE() << "x bits " << std::hex << std::bit_cast<uint64_t>(x) << std::dec << " field " << f << ": ours "
                      << ours[f] << ", node " << fields[f];
    }
  }
  EXPECT_EQ(mismatches, 0u);
  std::printf("number text vs node: %zu values, %zu texts compared, %zu mismatches\n", values.size(), compared,
              mismatches);
}

}  // namespace
