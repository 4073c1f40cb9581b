#pragma once
// Number text that matches JavaScript byte for byte: every number the application writes
// into a text or a JSON document goes through these, so the page, stored values and the
// command line agree with what a browser would print.

#include <string>

namespace kirav::runtime {

// ECMAScript Number.prototype.toString() in radix 10: shortest round-trip digits, plain
// notation for 1e-7 < |x| < 1e21, exponent form ("1e+21", "1.5e-7") outside; -0 prints "0".
std::string numberToString(double x);

// ECMAScript Number.prototype.toFixed(digits), digits in [0, 100]: rounds the exact binary
// value, a tie going to the larger magnitude; |x| >= 1e21 falls back to numberToString.
std::string toFixed(double x, int digits);

// ECMAScript Math.round: the nearest integer, halves rounded towards +infinity.
double mathRound(double x);

}  // namespace kirav::runtime
