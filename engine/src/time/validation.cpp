/*
 * Checks dates, year spans and table indexes before calculations use them, and throws when one is
 * out of range. The date checks return the accepted instant, so they can wrap an expression. Bad
 * dates raise PanchangError, bad indexes RangeError. Local years get a margin at both ends,
 * because their bounds can fall into the neighbouring UTC year.
 */
#include "kirav/engine/validation.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

using runtime::numberToString;

constexpr Instant kYearSpanMarginMs = 50'400'000;  // 14 h: the widest zone offset
constexpr Instant kYearSpanStartMs = kSupportedStartMs - kYearSpanMarginMs;
constexpr Instant kYearSpanEndMs = 4'133'980'800'000 + kYearSpanMarginMs;  // 2101-01-01 + 14 h
constexpr Instant kTableMarginMs = 172'800'000;                            // 2 days
constexpr int64_t kMaxYear = 275'000;                                      // comfortably inside the date range

[[noreturn]] void invalidDate() {
  // What a date object with a not-a-number time prints.
  throw PanchangError(PanchangErrorCode::InvalidDate, "Invalid Date: Invalid Date");
}

}  // namespace

Instant validateDate(Instant t, DateMode mode) {
  if (t < -kMaxDateMs || t > kMaxDateMs) invalidDate();
  if (mode == DateMode::Supported) {
    // The UTC year decides, not a local one: 2100-12-31T23:59:59.999Z passes and the next
    // millisecond fails as year 2101.
    const int64_t year = utcFields(t).year;
    if (year < 1900 || year > 2100)
      throw PanchangError(PanchangErrorCode::InvalidDate,
                          "Date must be between 1900 and 2100 for astronomical accuracy, got year " +
                              numberToString(static_cast<double>(year)));
  }
  return t;
}

Instant validateTimeValue(double ms, DateMode mode) {
  // Tested before the cast, since converting a NaN or out-of-range double to an integer is
  // undefined; the fraction is then cut towards zero.
  if (!std::isfinite(ms) || std::fabs(ms) > static_cast<double>(kMaxDateMs)) invalidDate();
  return validateDate(static_cast<Instant>(std::trunc(ms)), mode);
}

void validateYearSpan(int64_t year, Instant startMs, Instant endMs) {
  const auto inside = [](Instant t) { return t >= kYearSpanStartMs && t < kYearSpanEndMs; };
  // Local year 1900 at offset 840 starts at 1899-12-31T10:00Z, which validateDate alone would
  // reject; spans that miss this window fall back to that stricter check.
  if (year >= 1900 && year <= 2100 && inside(startMs) && inside(endMs)) return;
  validateDate(startMs, DateMode::Supported);
  validateDate(endMs, DateMode::Supported);
}

int checkIndex(double value, int n, std::string_view label) {
  // n is a count, so n = 27 accepts 0 to 26.
  if (!(std::isfinite(value) && std::trunc(value) == value && value >= 0 && value <= n - 1))
    throw RangeError(std::string(label) + " must be integer in [0, " + std::to_string(n - 1) + "], got " +
                     numberToString(value));
  return static_cast<int>(value);
}

int checkNakshatraIndex(double value, std::string_view label) { return checkIndex(value, 27, label); }
int checkVaraIndex(double value, std::string_view label) { return checkIndex(value, 7, label); }
int checkTithiIndex(double value, std::string_view label) { return checkIndex(value, 30, label); }

Instant clampToSupportedRange(Instant t) { return std::clamp(t, kSupportedStartMs, kSupportedEndMs); }

InstantSpan tableYearRange(int64_t startYear, int64_t endYear) {
  if (std::abs(startYear) > kMaxYear || std::abs(endYear) > kMaxYear) invalidDate();
  InstantSpan span{utcInstant(startYear, 1, 1) - kTableMarginMs, utcInstant(endYear + 1, 1, 1) - 1 + kTableMarginMs};
  const auto supported = [](int64_t y) { return y >= 1900 && y <= 2100; };
  // With both years supported, the two-day margin is cut back to the supported range; otherwise
  // the span keeps it, and nothing here rejects years outside 1900 to 2100.
  if (supported(startYear) && supported(endYear))
    span = {clampToSupportedRange(span.start), clampToSupportedRange(span.end)};
  return span;
}

}  // namespace kirav::engine
