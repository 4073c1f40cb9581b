#pragma once
// Instants as people write them: a local wall time read in the zone of --tz (a zone name or
// a fixed offset such as +05:30) with the time layer's gap and overlap rules, or an ISO
// instant that carries its own Z or offset. Also the zone every printed time is shown in.

#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::cli {

// The help paragraph of every command that reads a time.
inline constexpr std::string_view kWallTimeHelp =
    "\nTimes: a local time such as 1985-08-15T06:30 needs --tz ZONE, a zone name (Asia/Kolkata)\n"
    "or a fixed offset (+05:30); a time that the clocks skipped is refused, and one that occurs\n"
    "twice needs --offset to choose between the two offsets. A time written with Z or an offset\n"
    "(1985-08-15T01:00Z, 1985-08-15T06:30+05:30) needs no zone. A bare date is 00:00 in the zone\n"
    "(UTC without --tz). --tz also sets the zone of the times printed.\n";

// Any offset beyond ±18:00 is a typing slip rather than a clock.
inline constexpr int kMaxOffsetMinutes = 18 * 60;

// A zone given on the command line: a name of the zone database, a fixed offset ±HH:MM
// (also ±HHMM, ±HH, UTC±HH:MM) or whole minutes east of UTC (330, -300).
// UsageError naming `option` when it is none of these or the offset is out of range.
engine::Timezone parseZoneText(std::string_view option, std::string_view text);

// A fixed offset ±HH:MM (or ±HHMM, ±HH) in minutes; std::nullopt when the text has another
// form. UsageError naming `option` when it has the form but lies beyond ±18:00.
std::optional<int> parseOffsetText(std::string_view option, std::string_view text);

// "+05:30", "-04:00".
std::string offsetText(int minutes);

// --tz (or `option`), std::nullopt when absent.
std::optional<engine::Timezone> zoneOption(const Options& o, std::string_view option = "tz");

// How a zone is named in text: "Asia/Kolkata" or "UTC+05:30".
std::string zoneName(const engine::Timezone& zone);

// One instant read from an option, kept with the way it was written.
struct EnteredInstant {
  engine::Instant utc = 0;
  std::string text;                      // as given
  std::optional<engine::Timezone> zone;  // when read as a wall time in a zone
  int offsetMinutes = 0;                 // in force at the instant in that zone
};

// Reads option `option` as an instant. A wall time needs `zone`; without one it is refused
// with a pointer to --tz. In a gap it is refused with the clock change; in an overlap it needs
// `chosenOffset` (one of the two offsets) and is refused listing both. A bare date is local
// midnight in `zone`, or 00:00 UTC without one.
EnteredInstant readInstant(const Options& o, std::string_view option, const std::optional<engine::Timezone>& zone,
                           std::optional<int> chosenOffset = std::nullopt, std::string_view tzOption = "tz",
                           std::string_view offsetOption = "offset");

// The same with --tz and --offset (or `prefix`-tz and `prefix`-offset, falling back to --tz and
// --offset) read from `o`.
EnteredInstant readInstantWithZone(const Options& o, std::string_view option, std::string_view prefix = "");

// "1985-08-15 06:30 Asia/Kolkata (+05:30), 1985-08-15T01:00:00.000Z" for a wall time, the
// UTC text for an instant given with Z or an offset.
std::string describeEntered(const EnteredInstant& e);

// An instant in `zone` as "2024-01-01 05:30:00 +05:30", or its UTC text without a zone.
std::string timeInZone(engine::Instant t, const std::optional<engine::Timezone>& zone);
// The local calendar date of t in `zone` (UTC without one), YYYY-MM-DD.
std::string dateInZone(engine::Instant t, const std::optional<engine::Timezone>& zone);

}  // namespace kirav::cli
