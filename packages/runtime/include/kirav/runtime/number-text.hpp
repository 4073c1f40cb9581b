#pragma once
// Number text that matches JavaScript byte for byte: every number the application writes
// into a text or a JSON document goes through these, so the page, stored values and the
// command line agree with what a browser would print.

#include <string>

namespace kirav::runtime {

// Number.prototype.toString() in radix 10: the shortest digits that read back to the same
// double (the closer candidate, then the even one, on a tie), plain notation for
// 1e-7 <= |x| < 1e21 ("123", "0.000001"), exponent form outside ("1e+21", "1.5e-7");
// -0 prints "0", and "NaN", "Infinity", "-Infinity".
std::string numberToString(double x);
// The same text appended to `out` (for writers that build a larger text).
void appendNumberText(std::string& out, double x);

// Number.prototype.toFixed(digits), digits in [0, 100] (std::range_error outside): the exact
// binary value rounded to `digits` places, a tie going to the larger magnitude
// (1.005 -> "1.00" because the double is below 1.005; 2.5 -> "3"); a negative value that
// rounds to zero keeps its sign ("-0.00"), -0 does not ("0.00"); |x| >= 1e21 and the
// non-finite values print as numberToString.
std::string toFixed(double x, int digits);

// Math.round: the nearest integer, halves towards +infinity (-2.5 -> -2); a result of zero
// from a negative input is -0, and NaN and the infinities pass through.
double mathRound(double x);

}  // namespace kirav::runtime
