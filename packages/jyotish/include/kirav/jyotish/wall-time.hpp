#pragma once
// Wall time at a birthplace: a local calendar date and clock time without a zone, and its
// conversions to and from instants through the zone's exact clock (local mean time keeps its
// seconds, so Asia/Kolkata reads +05:21:10 before 1906).

#include <stdexcept>
#include <string_view>
#include <vector>

#include "kirav/engine/time-scales.hpp"

namespace kirav::jyotish {

inline constexpr std::string_view kUnresolvedWallClock = "Unable to resolve the birth time in the selected timezone.";

// Raised when a zone's clock cannot be read (an unknown zone, an instant outside the
// conversion range); the text is kUnresolvedWallClock.
class WallClockError : public std::runtime_error {
 public:
  WallClockError() : std::runtime_error(std::string(kUnresolvedWallClock)) {}
};

struct BirthWallTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const BirthWallTime&) const = default;
};

// The wall time's fields read as if UTC, in milliseconds, and back (milliseconds dropped).
engine::Instant wallTimeAsUtcMs(const BirthWallTime& wall);
BirthWallTime wallTimeFromUtcMs(engine::Instant utcFieldsMs);

// One instant showing `wall` on the zone's clock: four rounds of fixed-point iteration on the
// offset. Inside a gap it ends on a nearby instant whose clock reads otherwise.
engine::Instant birthWallTimeToInstant(const BirthWallTime& wall, std::string_view zone);
// Every instant at which the zone's clock shows `wall` to the second: none inside a gap, two
// inside an overlap (the earlier first), else one.
std::vector<engine::Instant> birthWallTimeToInstants(const BirthWallTime& wall, std::string_view zone);
// True when converting to an instant and back reproduces all six fields.
bool isBirthWallTimeValid(const BirthWallTime& wall, std::string_view zone);
// The zone's wall clock at `t`.
BirthWallTime instantToBirthWallTime(engine::Instant t, std::string_view zone);
// The same wall clock carried as an instant whose UTC fields read it, milliseconds kept (for
// formatting).
engine::Instant instantToBirthUtcWallTime(engine::Instant t, std::string_view zone);
// Seconds east of UTC of the zone's clock at `t`.
int birthClockOffsetSeconds(engine::Instant t, std::string_view zone);

}  // namespace kirav::jyotish
