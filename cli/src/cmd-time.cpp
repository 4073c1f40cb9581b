// kirav time ...: delta T, zone offsets, wall time to UTC, local clock text and the time now.

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;
using engine::Timezone;
using runtime::numberToString;
using runtime::toFixed;

// Answers small questions about time: delta T, a zone's offset, wall time to UTC, local text at an
// offset, and the time now. The commands share helpers that read an instant (the current time if
// none is given) and a zone (the system's if none is given), and that describe a zone for JSON and
// for text. Each command reads its options, lets the engine do the calculation and prints the
// result in one of the two forms. Instants are milliseconds since the Unix epoch throughout.
Instant nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The clock is read only when --at is absent; text that is given always goes to the parser and is
// not replaced by the current time.
Instant atOption(const Options& o) {
  if (auto at = o.get("at")) return parseIsoInstant(*at);
  return nowMs();
}

// --tz (once --zone): a zone name, ±HH:MM or integer minutes; absent means the system's zone.
Timezone timeZoneOption(const Options& o) {
  const auto z = o.get("tz");
  if (!z) return Timezone();
  // Offsets are tried before names, so +05:30 or 330 does not reach the parser of zone names.
  if (auto minutes = parseOffsetText("tz", *z)) return Timezone(*minutes);
  return Timezone::parse(*z);
}

// The type of the value tells the cases apart: a number is a fixed offset in minutes, a string is
// a zone name, and null is the system's zone.
nlohmann::ordered_json zoneJson(const Timezone& z) {
  if (z.isOffset()) return z.offsetMinutes();
  if (z.isNamed()) return z.name();
  return nullptr;
}

// Must tell apart the same three cases as zoneJson; a zone that is neither an offset nor named is
// the system's.
std::string zoneText(const Timezone& z) {
  if (z.isOffset()) return "UTC offset " + numberToString(z.offsetMinutes());
  if (z.isNamed()) return z.name();
  return "the system zone";
}

std::string utcOffsetText(int minutes) { return "UTC" + offsetText(minutes); }

// A local date-time without a zone designator: YYYY-MM-DDTHH:MM[:SS[.mmm]].
Instant parseWallTime(const std::string& text) {
  // The search starts after the ten characters of the date, whose own dashes would otherwise look
  // like a sign. 2024-03-10T02:30 passes, while 2024-03-10T02:30-05:00 is refused for the minus at
  // position 16.
  if (text.size() > 10 && text.find_first_of("Zz+-", 10) != std::string::npos)
    throw engine::PanchangError(engine::PanchangErrorCode::InvalidDate, "Invalid Date: " + text.substr(0, 200));
  // The result holds the clock's digits as if they were UTC. It is not a real instant until
  // wallTimeToUtc has applied the zone.
  return parseIsoInstant(text);
}

std::optional<int> hintOption(const Options& o) {
  const auto h = o.number("hint");
  if (!h) return std::nullopt;
  // Comparing with trunc refuses fractions and NaN, and the bound refuses infinity and keeps the
  // cast to int in range.
  if (!(std::trunc(*h) == *h && std::fabs(*h) <= 100'000))
    throw UsageError("Option --hint needs a whole number of minutes.");
  return static_cast<int>(*h);
}

int runDeltaT(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"at"});
  const Instant t = engine::validateDate(atOption(o), engine::DateMode::Any);
  const double dt = engine::deltaTSeconds(t);
  if (o.json()) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array of
    // arrays.
    printJson(inv.out, {{"utcMs", t}, {"utc", engine::toIsoString(t)}, {"deltaT", dt}});
  } else {
    inv.out << "Delta T at " << engine::toIsoString(t) << ": " << toFixed(dt, 3) << " s (TT - UT)\n";
  }
  return 0;
}

int runOffset(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"at", "tz"});
  const Instant t = engine::validateDate(atOption(o), engine::DateMode::Any);
  const Timezone zone = timeZoneOption(o);
  const int offset = engine::resolveUtcOffset(zone, t);
  // The text is formatted with the offset just resolved, not with the zone, so the offset and the
  // local time in the output cannot disagree.
  const std::string local = engine::formatInZone(t, static_cast<double>(offset));
  if (o.json()) {
    printJson(inv.out, {{"zone", zoneJson(zone)},
                        {"utcMs", t},
                        {"utc", engine::toIsoString(t)},
                        {"offsetMinutes", offset},
                        {"local", local}});
  } else {
    inv.out << zoneText(zone) << " at " << engine::toIsoString(t) << ": " << utcOffsetText(offset) << " (" << offset
            << " minutes), local time " << local << "\n";
  }
  return 0;
}

int runWallToUtc(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"wall", "tz", "hint"});
  const std::string wallText = o.require("wall");
  const Timezone zone = timeZoneOption(o);
  // The hint only matters for a wall time that occurs twice; it is passed on as an empty optional
  // when not given.
  const std::optional<int> hint = hintOption(o);
  const Instant wall = parseWallTime(wallText);
  const engine::WallTimeResult r = engine::wallTimeToUtc(wall, zone, hint);
  // Reads the answer back as local time, which shows whether the entered time exists. If clocks
  // jump from 02:00 to 03:00, an entered 02:30 is moved to 03:30, and this differs from the input.
  // The text branch compares the first 16 characters, which is the date and time to the minute,
  // and adds a note; JSON has no note, so there wall and local have to be compared.
  const std::string local = engine::formatInZone(r.utcMs, static_cast<double>(r.offsetMinutes));
  if (o.json()) {
    printJson(inv.out, {{"wall", wallText},
                        {"zone", zoneJson(zone)},
                        {"utcMs", r.utcMs},
                        {"utc", engine::toIsoString(r.utcMs)},
                        {"offsetMinutes", r.offsetMinutes},
                        {"local", local}});
  } else {
    inv.out << wallText << " in " << zoneText(zone) << " is " << engine::toIsoString(r.utcMs) << " ("
            << utcOffsetText(r.offsetMinutes) << ", local " << local << ")\n";
    // A wall time in a gap does not exist; say where it was moved to.
    if (local.substr(0, 16) != engine::formatInZone(wall, 0.0).substr(0, 16))
      inv.out << "Note: that wall time does not exist in this zone; it reads " << local.substr(0, 19) << " instead.\n";
  }
  return 0;
}

int runFormat(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"at", "offset"});
  const Instant t = engine::validateDate(atOption(o), engine::DateMode::Any);
  const std::string given = o.require("offset");
  const std::optional<int> clock = parseOffsetText("offset", given);
  // The option was required just above, so there is a value to read when it is not in clock form.
  // The conditional yields a double, which allows fractional minutes in the plain form.
  const double offset = clock ? *clock : *o.number("offset");
  if (std::isfinite(offset) && std::fabs(offset) > kMaxOffsetMinutes)
    throw UsageError("Option --offset must be from -1080 to 1080 minutes (-18:00 to +18:00), got " +
                     given.substr(0, 40) + ".");
  const std::string text = engine::formatInZone(t, offset);
  if (o.json())
    printJson(inv.out, {{"utcMs", t}, {"utc", engine::toIsoString(t)}, {"offsetMinutes", offset}, {"local", text}});
  else
    inv.out << text << "\n";
  return 0;
}

int runNow(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({});
  // The clock is read once, so UTC, delta T and the Indian time all describe the same instant.
  const Instant t = nowMs();
  const double dt = engine::deltaTSeconds(t);
  const Timezone ist(engine::IST_TIMEZONE);
  // The offset is looked up through the named zone at this instant and not taken from a constant.
  const int offset = engine::resolveUtcOffset(ist, t);
  const std::string local = engine::formatInZone(t, static_cast<double>(offset));
  if (o.json()) {
    printJson(inv.out, {{"utcMs", t},
                        {"utc", engine::toIsoString(t)},
                        {"deltaT", dt},
                        {"zone", engine::IST_TIMEZONE},
                        {"offsetMinutes", offset},
                        {"local", local}});
  } else {
    // The labels are padded by hand to nine characters to line up the values.
    inv.out << "UTC      " << engine::toIsoString(t) << "\n"
            << "Delta T  " << toFixed(dt, 3) << " s\n"
            << "India    " << local << " (" << engine::IST_TIMEZONE << ")\n";
  }
  return 0;
}

// Here and in the constants below the name has two words, the group and the command. Nothing else
// in this code refers to the run functions, so a new command needs such an object of its own.
const Registrar kDeltaT{{"time delta-t", "TT - UT in seconds at an instant",
                         "Usage: kirav time delta-t [--at ISO] [--json]\n\n"
                         "Prints delta T (Terrestrial Time minus Universal Time) in seconds at the\n"
                         "instant --at (ISO 8601, e.g. 2024-01-01T00:00Z; default: now): the\n"
                         "leap-second table from 1972 to 2027, the Espenak-Meeus fits outside it.\n",
                         &runDeltaT}};

const Registrar kOffset{{"time offset", "a zone's UTC offset at an instant",
                         "Usage: kirav time offset [--tz Z] [--at ISO] [--json]\n\n"
                         "Prints the offset in minutes east of UTC that zone Z has at --at\n"
                         "(default: now). Z is a zone name of the system's zone database\n"
                         "(e.g. Asia/Kolkata), an offset (+05:30) or whole minutes (330, -300); without --tz the\n"
                         "system's own zone is used.\n",
                         &runOffset}};

const Registrar kWallToUtc{{"time wall-to-utc", "local wall-clock time to UTC",
                            "Usage: kirav time wall-to-utc --wall YYYY-MM-DDTHH:MM[:SS] [--tz Z]\n"
                            "                              [--hint MIN] [--json]\n\n"
                            "Converts a local wall-clock time in zone Z (a zone name or minutes;\n"
                            "default: the system zone) to UTC. A time that occurs twice (clocks\n"
                            "set back) gives the earlier instant unless --hint names the offset\n"
                            "of the later one; a time that does not exist (clocks set forward)\n"
                            "is moved forward by the gap.\n",
                            &runWallToUtc}};

const Registrar kFormat{{"time format", "local clock text of an instant at an offset",
                         "Usage: kirav time format --offset MIN|+HH:MM [--at ISO] [--json]\n\n"
                         "Prints the instant --at (default: now) as local ISO 8601 text at a\n"
                         "fixed offset of MIN minutes east of UTC: YYYY-MM-DDTHH:MM:SS.mmm+HH:MM.\n",
                         &runFormat}};

const Registrar kNow{{"time now", "the time now: UTC, delta T and Indian Standard Time",
                      "Usage: kirav time now [--json]\n\n"
                      "Prints the current instant in UTC, its delta T and the time in\n"
                      "Asia/Kolkata.\n",
                      &runNow}};

}  // namespace
}  // namespace kirav::cli
