#pragma once
// Time zones: offsets in force at an instant, local civil days, wall-clock conversion and
// local clock text. Zone names are resolved over the system zone database, and only names
// that its index lists are ever loaded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::engine {

inline constexpr char IST_TIMEZONE[] = "Asia/Kolkata";
inline constexpr int IST_OFFSET_MINUTES = 330;

// A zone: fixed minutes east of UTC, an IANA zone name, or absent (the system's default
// zone). An offset is kept as given and checked when it is used, so a bad value from outside
// gets its error where the offset is needed.
class Timezone {
 public:
  Timezone() = default;  // absent
  Timezone(int offsetMinutes) : value_(static_cast<double>(offsetMinutes)) {}
  Timezone(double offsetMinutes) : value_(offsetMinutes) {}
  Timezone(std::string name) : value_(std::move(name)) {}
  Timezone(std::string_view name) : value_(std::string(name)) {}
  Timezone(const char* name) {
    if (name) value_ = std::string(name);
  }

  // Text from outside: an integer or decimal number ("330", "-300", "330.5") is an offset,
  // anything else a zone name.
  static Timezone parse(std::string_view text);

  bool isAbsent() const { return std::holds_alternative<std::monostate>(value_); }
  bool isOffset() const { return std::holds_alternative<double>(value_); }
  bool isNamed() const { return std::holds_alternative<std::string>(value_); }
  double offsetMinutes() const { return std::get<double>(value_); }
  const std::string& name() const { return std::get<std::string>(value_); }
  bool operator==(const Timezone&) const = default;

 private:
  std::variant<std::monostate, double, std::string> value_;
};

// Minutes east of UTC in force at t. An offset must be an integer in [-720, 840]
// (INVALID_TIMEZONE); a name must be listed by the zone database (TIMEZONE_RESOLUTION_FAILED).
// Offsets with seconds (local mean time) are cut towards zero to whole minutes.
int resolveUtcOffset(const Timezone& zone, Instant t);

// Seconds east of UTC of a named zone's clock at t, exact (local mean time keeps its seconds:
// Asia/Kolkata reads 19270 before 1906); TIMEZONE_RESOLUTION_FAILED for a name not listed.
int utcOffsetSeconds(std::string_view zoneName, Instant t);

// True when the zone database's index lists the name (a zone or a link).
bool isKnownZoneName(std::string_view name);
// Loaded zones are kept in a table of at most this many entries; later ones are resolved
// without being kept.
inline constexpr size_t kZoneCacheCapacity = 64;
size_t cachedZoneCount();

// UTC instant of 00:00 local time of the civil day holding t, for a fixed offset.
Instant localDayStart(Instant t, int offsetMinutes);
// t + offset: its UTC fields read as the local wall clock.
Instant toWallClock(Instant t, int offsetMinutes);

struct WallTimeResult {
  Instant utcMs;
  int offsetMinutes;
  bool operator==(const WallTimeResult&) const = default;
};
// A local wall-clock time (milliseconds on a UTC-read axis) to UTC. A time that occurs twice
// gives the earlier instant; a time inside a gap is moved forward by the gap. A hint (the
// offset last used) is taken when it is valid at the instant it implies.
WallTimeResult wallTimeToUtc(Instant wallMs, const Timezone& zone, std::optional<int> hintOffset = std::nullopt);

// [local 00:00 on 1 January of year, local 00:00 on 1 January of year + 1 - 1 ms].
InstantSpan yearBoundsInZone(int64_t year, const Timezone& zone);

// Steps through local days: the first next() returns start, each later one the same local
// clock time on the following local day (or that day's local midnight when the time does
// not exist then). No local day is produced twice and results strictly increase.
class LocalMidnightSequence {
 public:
  LocalMidnightSequence(Instant start, Timezone zone);
  Instant next();

 private:
  Timezone zone_;
  Instant start_;
  bool started_ = false;
  int64_t day_ = 0;      // local day number of the last result
  int64_t clockMs_ = 0;  // local time of day of start
  int lastOffset_ = 0;
  Instant last_ = 0;
};
LocalMidnightSequence localMidnightSequence(Instant start, const Timezone& zone);

// For a civil date given as its 00:00Z milliseconds: the instant at which the date is
// evaluated (std::nullopt: skip the date, its local midnight falls on another date) and the
// instant reported for it (inside the local date).
std::optional<Instant> civilDateProbe(Instant dateMs, const Timezone& zone);
Instant civilDateInstant(Instant dateMs, const Timezone& zone);

// 00:00Z in milliseconds of a real calendar date written YYYY-MM-DD (years 0001 to 9999).
std::optional<Instant> civilDateMs(std::string_view date);

// Local ISO 8601 text YYYY-MM-DDTHH:MM:SS.mmm+HH:MM. The offset must be an integer
// (INVALID_TIMEZONE) and is not range-checked.
std::string formatInZone(Instant t, double offsetMinutes);
// The same with the offset the zone has at t.
std::string formatInZone(Instant t, const Timezone& zone);
// UTC text as a date object's toISOString writes it: YYYY-MM-DDTHH:MM:SS.mmmZ, with a signed
// six-digit year outside 0..9999.
std::string toIsoString(Instant t);

}  // namespace kirav::engine
