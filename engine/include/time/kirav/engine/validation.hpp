#pragma once
// Input checks every public engine operation applies, and the supported window 1900..2100.

#include <string_view>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

// Supported: single-day almanac operations (UTC year 1900..2100). Any: positions, windows and
// conversions (every instant a date object can hold).
enum class DateMode { Supported, Any };

// A date object holds at most 8.64e15 ms either side of 1970.
inline constexpr Instant kMaxDateMs = 8'640'000'000'000'000;
inline constexpr Instant kSupportedStartMs = -2'208'988'800'000;  // 1900-01-01T00:00:00.000Z
inline constexpr Instant kSupportedEndMs = 4'133'980'799'999;     // 2100-12-31T23:59:59.999Z

// Returns t, or raises INVALID_DATE: "Invalid Date: Invalid Date" outside the date range,
// "Date must be between 1900 and 2100 for astronomical accuracy, got year {year}" in
// Supported mode outside the window.
Instant validateDate(Instant t, DateMode mode = DateMode::Supported);
// The same for a time value from outside: NaN and infinities are invalid dates; a fraction
// is cut towards zero as a date object does.
Instant validateTimeValue(double ms, DateMode mode = DateMode::Supported);

// A per-year table span: passes when 1900 <= year <= 2100 and both ends lie within
// [1900-01-01T00:00Z - 14 h, 2101-01-01T00:00Z + 14 h); otherwise each end goes through
// validateDate (Supported), so the error names the offending year.
void validateYearSpan(int64_t year, Instant startMs, Instant endMs);

// Raises RangeError "{label} must be integer in [0, {n-1}], got {value}" unless value is an
// integer in [0, n-1]; returns it as an int.
int checkIndex(double value, int n, std::string_view label);
int checkNakshatraIndex(double value, std::string_view label = "nakshatra index");
int checkVaraIndex(double value, std::string_view label = "vara index");
int checkTithiIndex(double value, std::string_view label = "tithi index");

// Clamps into [1900-01-01T00:00:00.000Z, 2100-12-31T23:59:59.999Z].
Instant clampToSupportedRange(Instant t);

struct InstantSpan {
  Instant start;
  Instant end;  // inclusive
  bool operator==(const InstantSpan&) const = default;
};

// [1 Jan startYear 00:00Z - 2 days, 1 Jan (endYear + 1) 00:00Z - 1 ms + 2 days], clamped into
// the supported range when both years lie in 1900..2100. |years| beyond the date range raise
// INVALID_DATE.
InstantSpan tableYearRange(int64_t startYear, int64_t endYear);

}  // namespace kirav::engine
