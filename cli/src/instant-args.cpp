/*
 * Turns the time, zone and offset options into a UTC instant, and instants back into text for a
 * zone. readInstant first parses the typed time as if it were UTC, then subtracts the offset in
 * force. In a named zone that offset has to be found by trial: a time the clocks skipped is
 * refused, and a time that occurs twice needs an explicit offset. The zone and offset readers
 * share parseOffsetText, and bad input surfaces as UsageError. Nothing is kept between calls.
 */
#include "instant-args.hpp"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "kirav/engine/errors.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;
using engine::Timezone;

// The offsets the zone layer accepts: the ones in force somewhere on Earth.
constexpr int kMinZoneOffset = -720, kMaxZoneOffset = 840;

std::string inQuotes(std::string_view text) { return "\"" + std::string(text.substr(0, 100)) + "\""; }

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Gives 0 for text it cannot read, so callers check for digits and a short length first.
int toInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Wall time (on a UTC-read axis) and whether the text carried a time of day and a zone.
struct WallText {
  bool hasTime = false;
  bool hasZone = false;
};

WallText inspect(std::string_view text) {
  WallText w;
  // A plain date fills ten characters, so the separator sits at index 10. The search for a sign
  // starts at 11 so that the hyphens of the date are not mistaken for an offset.
  w.hasTime = text.size() > 10 && (text[10] == 'T' || text[10] == ' ' || text[10] == 't');
  w.hasZone =
      w.hasTime && (text.back() == 'Z' || text.back() == 'z' || text.find_first_of("+-", 11) != std::string_view::npos);
  return w;
}

// Minutes given to --offset: ±HH:MM or whole minutes.
std::optional<int> offsetValue(const Options& o, std::string_view option) {
  const auto text = o.get(option);
  if (!text) return std::nullopt;
  // The signed hour forms are tried first, so "+05" means five hours and "+0530" means 05:30. What
  // they decline is read as minutes: "-330" is -330, and an unsigned "05" is five minutes.
  if (auto m = parseOffsetText(option, *text)) return m;
  std::string_view s = *text;
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (!allDigits(s) || s.size() > 4 || toInt(s) > kMaxOffsetMinutes)
    throw UsageError("Option --" + std::string(option) +
                     " must be an offset from -18:00 to +18:00 such as +05:30, got " + inQuotes(*text) + ".");
  return negative ? -toInt(s) : toInt(s);
}

// Expects an instant already shifted to local time, and cuts the date and HH:MM out of its ISO
// text.
std::string wallText(Instant wall) {
  const std::string t = engine::toIsoString(wall);
  return t.substr(0, 10) + " " + t.substr(11, 5);
}

// The first instant in (lo, hi] whose offset is `after`, to the minute.
Instant transitionBetween(Instant lo, Instant hi, const Timezone& zone, int after) {
  // A bisection that keeps `hi` at an offset of `after` and `lo` before the change. It relies on a
  // single change lying between them.
  while (hi - lo > engine::kMinuteMs) {
    // Rounds the step down to whole minutes from `lo`. When less than two minutes remain it can
    // round to zero, and the break below then ends the loop.
    const Instant mid = lo + (hi - lo) / 2 / engine::kMinuteMs * engine::kMinuteMs;
    if (mid <= lo) break;
    if (engine::resolveUtcOffset(zone, mid) == after)
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

}  // namespace

std::optional<int> parseOffsetText(std::string_view option, std::string_view text) {
  std::string_view s = text;
  // Needs something after the letters: "UTC+05:30" becomes "+05:30", while a bare "UTC" is left
  // whole and returns nullopt, so parseZoneText can try it as a zone name.
  if (s.size() > 3 && (s.substr(0, 3) == "UTC" || s.substr(0, 3) == "GMT")) s.remove_prefix(3);
  if (s.size() < 3 || (s.front() != '+' && s.front() != '-')) return std::nullopt;
  const int sign = s.front() == '-' ? -1 : 1;
  s.remove_prefix(1);
  std::string_view hh, mm = "00";
  if (s.size() == 5 && s[2] == ':') {
    hh = s.substr(0, 2), mm = s.substr(3, 2);
  } else if (s.size() == 4 && allDigits(s)) {
    hh = s.substr(0, 2), mm = s.substr(2, 2);
  } else if (s.size() == 2) {
    hh = s;
  } else {
    // nullopt means the text does not have the shape of an offset, and the caller may try another
    // reading. Three digits, as in "+330", end up here.
    return std::nullopt;
  }
  if (!allDigits(hh) || !allDigits(mm)) return std::nullopt;
  const int minutes = toInt(hh) * 60 + toInt(mm);
  // The text has the right shape but an impossible value, such as "+05:75", so it throws rather
  // than letting the caller try something else.
  if (toInt(mm) > 59 || minutes > kMaxOffsetMinutes)
    throw UsageError("Option --" + std::string(option) +
                     " must be an offset from -18:00 to +18:00 such as +05:30, got " + inQuotes(text) + ".");
  return sign * minutes;
}

std::string offsetText(int minutes) {
  // The sign is handled apart from the digits, so -30 comes out as "-00:30" and -330 as "-05:30".
  const int a = std::abs(minutes);
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return (minutes < 0 ? "-" : "+") + two(a / 60) + ":" + two(a % 60);
}

Timezone parseZoneText(std::string_view option, std::string_view text) {
  const std::string name = "--" + std::string(option);
  // Refusing empty text here is also what makes the calls to front() below valid.
  if (text.empty() || text.size() > 100)
    throw UsageError("Option " + name + " must be a zone name such as Asia/Kolkata or an offset such as +05:30.");
  std::optional<int> minutes = parseOffsetText(option, text);
  if (!minutes) {
    std::string_view s = text;
    const bool negative = s.front() == '-';
    if (s.front() == '-' || s.front() == '+') s.remove_prefix(1);
    if (allDigits(s)) {
      // The length is checked before toInt, so the conversion cannot overflow.
      if (s.size() > 4)
        throw UsageError("Option " + name + " must be an offset such as +05:30, got " + inQuotes(text) + ".");
      minutes = negative ? -toInt(s) : toInt(s);  // whole minutes east of UTC, as older scripts give them
    }
  }
  if (minutes) {
    // Narrower than the limit in parseOffsetText: "+15:00" is 900 minutes, which passes there and
    // is refused here, above 840.
    if (*minutes < kMinZoneOffset || *minutes > kMaxZoneOffset)
      throw UsageError("Option " + name + " must be an offset from -12:00 to +14:00, got " + inQuotes(text) + ".");
    return Timezone(*minutes);
  }
  if (!engine::isKnownZoneName(text))
    throw UsageError("Option " + name + " must be a zone name such as Asia/Kolkata or an offset such as +05:30; " +
                     inQuotes(text) + " is neither.");
  return Timezone(std::string(text));
}

std::optional<Timezone> zoneOption(const Options& o, std::string_view option) {
  const auto text = o.get(option);
  if (!text) return std::nullopt;
  return parseZoneText(option, *text);
}

std::string zoneName(const Timezone& zone) {
  if (zone.isNamed()) return zone.name();
  if (zone.isOffset()) return "UTC" + offsetText(static_cast<int>(zone.offsetMinutes()));
  return "the system zone";
}

EnteredInstant readInstant(const Options& o, std::string_view option, const std::optional<Timezone>& zone,
                           std::optional<int> chosenOffset, std::string_view tzOption, std::string_view offsetOption) {
  EnteredInstant e;
  e.text = o.require(option);
  const std::string name = "--" + std::string(option);
  const WallText shape = inspect(e.text);
  Instant parsed = 0;
  // An engine error would end the program with status 2. Rethrown as UsageError, it counts as a
  // wrong call and names the option.
  try {
    parsed = parseIsoInstant(e.text);
  } catch (const kirav::engine::PanchangError&) {
    throw UsageError("Option " + name +
                     " must be a date or a time such as 1985-08-15, 1985-08-15T06:30 (with --tz) or "
                     "1985-08-15T01:00Z; got \"" +
                     e.text.substr(0, 100) + "\".");
  }
  // A zone written in the text decides the instant; --tz then affects only how it is shown.
  if (shape.hasZone) {
    e.utc = parsed;
    if (zone) e.zone = zone, e.offsetMinutes = engine::resolveUtcOffset(*zone, parsed);  // shown in --tz as well
    return e;
  }
  if (!zone) {
    if (!shape.hasTime) {
      e.utc = parsed;  // a bare date is a day, taken from 00:00 UTC
      return e;
    }
    throw UsageError("Option " + name + " has no zone: give one with --" + std::string(tzOption) +
                     " (a zone name such as Asia/Kolkata or an offset such as +05:30), or write the time with Z or "
                     "an offset (" +
                     e.text.substr(0, 40) + "Z, " + e.text.substr(0, 40) + "+05:30).");
  }
  e.zone = zone;
  const Instant wall = parsed;
  if (zone->isOffset()) {
    e.offsetMinutes = static_cast<int>(zone->offsetMinutes());
    // With 05:30 typed at +05:30, 330 - 330 leaves 00:00 UTC.
    e.utc = wall - Instant{e.offsetMinutes} * engine::kMinuteMs;
    return e;
  }
  // Offsets in force a day either side: each that maps the wall time back to itself is a reading.
  const int before = engine::resolveUtcOffset(*zone, wall - engine::kDayMs);
  const int after = engine::resolveUtcOffset(*zone, wall + engine::kDayMs);
  // Take Europe/London, where 01:30 on 2024-10-27 has offsets 60 before and 0 after. 00:30Z is
  // still at 60 and 01:30Z is at 0, so both are readings. For 01:30 on 2024-03-31 the offsets are
  // 0 and 60, neither maps back, and the list stays empty. On most days both offsets are equal and
  // the second is skipped as a duplicate.
  std::vector<int> readings;
  for (int candidate : {before, after})
    if (engine::resolveUtcOffset(*zone, wall - Instant{candidate} * engine::kMinuteMs) == candidate &&
        (readings.empty() || readings.front() != candidate))
      readings.push_back(candidate);
  const std::string shown = wallText(wall) + " in " + zone->name();
  if (readings.empty()) {
    // For the skipped 01:30 above, the search runs from 00:29Z to 01:30Z and finds 01:00Z. Adding
    // each offset to it gives the "from 01:00 to 02:00" of the message.
    const Instant change = transitionBetween(wall - Instant{after} * engine::kMinuteMs - engine::kMinuteMs,
                                             wall - Instant{before} * engine::kMinuteMs, *zone, after);
    throw UsageError("Option " + name + ": " + shown + " does not exist; the clocks moved from " +
                     wallText(change + Instant{before} * engine::kMinuteMs).substr(11) + " to " +
                     wallText(change + Instant{after} * engine::kMinuteMs).substr(11) + " that day (UTC" +
                     offsetText(before) + " to UTC" + offsetText(after) + ").");
  }
  if (readings.size() == 2) {
    // An offset passed by the caller comes before the option. Either must equal one of the two
    // readings, or the error lists both with their UTC times. For a time with a single reading the
    // option is not looked at.
    std::optional<int> pick = chosenOffset;
    if (!pick) pick = offsetValue(o, offsetOption);
    if (!pick || (*pick != readings[0] && *pick != readings[1])) {
      std::string list;
      for (int r : readings)
        list += (list.empty() ? "" : " or ") + std::string("--") + std::string(offsetOption) + " " + offsetText(r) +
                " (" + engine::toIsoString(wall - Instant{r} * engine::kMinuteMs) + ")";
      throw UsageError("Option " + name + ": " + shown + " occurs twice as the clocks were set back; choose " + list +
                       ".");
    }
    readings = {*pick};
  }
  e.offsetMinutes = readings.front();
  e.utc = wall - Instant{e.offsetMinutes} * engine::kMinuteMs;
  return e;
}

EnteredInstant readInstantWithZone(const Options& o, std::string_view option, std::string_view prefix) {
  // With prefix "birth", --birth-tz is used if given and --tz otherwise. The offset option falls
  // back separately, so the two may come from different levels. The chosen names are passed on so
  // that messages refer to them.
  const std::string tz = prefix.empty() || !o.has(std::string(prefix) + "-tz") ? "tz" : std::string(prefix) + "-tz";
  const std::string offset =
      prefix.empty() || !o.has(std::string(prefix) + "-offset") ? "offset" : std::string(prefix) + "-offset";
  return readInstant(o, option, zoneOption(o, tz), std::nullopt, tz, offset);
}

std::string describeEntered(const EnteredInstant& e) {
  // Without a zone there is no local time to show, so only the UTC text is printed.
  if (!e.zone) return engine::toIsoString(e.utc);
  return wallText(e.utc + Instant{e.offsetMinutes} * engine::kMinuteMs) + " " +
         (e.zone->isNamed() ? e.zone->name() + " (" + offsetText(e.offsetMinutes) + ")" : offsetText(e.offsetMinutes)) +
         ", " + engine::toIsoString(e.utc);
}

std::string timeInZone(Instant t, const std::optional<Timezone>& zone) {
  if (!zone) return engine::toIsoString(t);
  const int offset = engine::resolveUtcOffset(*zone, t);
  // Shifting the instant lets toIsoString print local digits. Its "Z" would then be wrong, so the
  // text is cut after the seconds and the real offset added.
  const std::string local = engine::toIsoString(t + Instant{offset} * engine::kMinuteMs);
  return local.substr(0, 10) + " " + local.substr(11, 8) + " " + offsetText(offset);
}

std::string dateInZone(Instant t, const std::optional<Timezone>& zone) {
  if (!zone) return engine::toIsoString(t).substr(0, 10);
  // The shift can change the day: 20:00 UTC at +05:30 is 01:30 on the next date.
  return engine::toIsoString(t + Instant{engine::resolveUtcOffset(*zone, t)} * engine::kMinuteMs).substr(0, 10);
}

}  // namespace kirav::cli
