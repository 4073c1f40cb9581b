/*
 * Converts between UTC instants and local clock or calendar time, for fixed offsets in minutes and
 * for named zones. A zone name is checked against the system's index, loaded through cctz and kept
 * in a bounded cache; the offset at an instant then comes back in whole minutes. wallTimeToUtc is
 * the inverse step, and the year bounds, the day sequence and the civil-date probe are built on
 * it. The index, the cache and the system zone are process-wide and set up on first use; a mutex
 * guards the cache, which keeps changing.
 */
#include "kirav/engine/time-zones.hpp"

#include <cctz/time_zone.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "kirav/engine/errors.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

using runtime::numberToString;

constexpr size_t kMaxZoneNameBytes = 255;    // the longest listed name is about 30
constexpr size_t kMaxIndexBytes = 16 << 20;  // tzdata.zi is about 100 kB
constexpr size_t kMaxShownNameBytes = 100;

// The folder cctz reads zone files from; its index lists every name it can load.
std::string zoneRoot() {
  const char* dir = std::getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// Names from tzdata.zi: "Z NAME ..." for zones, "L TARGET NAME" for links. Nothing else is
// handed to cctz, which would otherwise open "../" and absolute paths as zone files.
class ZoneIndex {
 public:
  // Read once per process, on the first lookup. If the file cannot be opened the index stays
  // empty, so no name is found until a restart.
  static const ZoneIndex& instance() {
    static const ZoneIndex index(zoneRoot() + "/tzdata.zi");
    return index;
  }
  bool contains(std::string_view name) const { return names_.find(name) != names_.end(); }

 private:
  explicit ZoneIndex(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    size_t read = 0;
    while (read < kMaxIndexBytes && std::getline(in, line)) {
      read += line.size() + 1;
      if (line.size() < 3 || line[1] != ' ' || (line[0] != 'Z' && line[0] != 'L')) continue;
      const size_t field = line[0] == 'Z' ? 1 : 2;  // zone name, or the link's own name
      // For "L Asia/Kolkata Asia/Calcutta" the loop runs once and moves pos from 2 to 15, the
      // start of the link's own name; for a "Z" line it does not run.
      size_t pos = 2;
      for (size_t i = 1; i < field && pos != std::string::npos; ++i) {
        pos = line.find(' ', pos);
        if (pos != std::string::npos) ++pos;
      }
      if (pos == std::string::npos || pos >= line.size()) continue;
      const size_t end = line.find(' ', pos);
      std::string name = line.substr(pos, end == std::string::npos ? end : end - pos);
      if (!name.empty() && name.size() <= kMaxZoneNameBytes) names_.insert(std::move(name));
    }
  }
  std::set<std::string, std::less<>> names_;
};

// Loaded zones by name. Capacity-bound: once full, further zones are resolved but not kept.
class ZoneCache {
 public:
  // Returns a copy, so the caller holds no reference into the map after the lock is released.
  std::optional<cctz::time_zone> get(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = zones_.find(name);
    if (it == zones_.end()) return std::nullopt;
    return it->second;
  }
  void put(std::string_view name, const cctz::time_zone& zone) {
    std::lock_guard lock(mutex_);
    if (zones_.size() < kZoneCacheCapacity) zones_.emplace(std::string(name), zone);
  }
  size_t size() {
    std::lock_guard lock(mutex_);
    return zones_.size();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, cctz::time_zone, std::less<>> zones_;
};

ZoneCache& zoneCache() {
  static ZoneCache cache;
  return cache;
}

[[noreturn]] void resolutionFailed(std::string_view name) {
  std::string shown(name.substr(0, kMaxShownNameBytes));
  // Cutting at 100 bytes can split a character: trailing continuation bytes (10xxxxxx) go first,
  // then the lead byte they belonged to. Names that were not cut skip both steps.
  while (!shown.empty() && name.size() > kMaxShownNameBytes &&
         (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
    shown.pop_back();  // do not cut a UTF-8 sequence
  if (!shown.empty() && name.size() > kMaxShownNameBytes && static_cast<unsigned char>(shown.back()) >= 0xC0)
    shown.pop_back();
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (name.size() > kMaxShownNameBytes) shown += "...";
  throw PanchangError(PanchangErrorCode::TimezoneResolutionFailed,
                      "Cannot resolve timezone \"" + shown +
                          "\". The time-zone database on this system does not list it: check "
                          "the spelling (names look like \"Asia/Kolkata\"), install the system's "
                          "zone data if it is missing, or pass a numeric UTC offset in minutes "
                          "instead (e.g. 330 for IST +05:30, -300 for EST -05:00).");
}

cctz::time_zone namedZone(std::string_view name) {
  if (auto cached = zoneCache().get(name)) return *cached;
  // The index is asked before cctz sees the name. Failed names are never cached, so a cache hit
  // above needs no second check.
  if (name.empty() || name.size() > kMaxZoneNameBytes || !ZoneIndex::instance().contains(name)) resolutionFailed(name);
  cctz::time_zone zone;
  if (!cctz::load_time_zone(std::string(name), &zone)) resolutionFailed(name);
  zoneCache().put(name, zone);
  return zone;
}

const cctz::time_zone& systemZone() {
  // The system zone is read once; a later change of it does not reach a running process.
  static const cctz::time_zone zone = cctz::local_time_zone();
  return zone;
}

// The zone to look named or absent zones up in.
cctz::time_zone cctzZone(const Timezone& zone) { return zone.isNamed() ? namedZone(zone.name()) : systemZone(); }

// Seconds of local mean time are dropped towards zero, as "GMT+5:53" reads +05:53:28.
int offsetAt(const cctz::time_zone& zone, Instant t) {
  using Seconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;
  // Floor, not truncation: -1 ms belongs to second -1, and rounding it to 0 would put it on the
  // wrong side of a transition at the epoch.
  const Seconds at{std::chrono::seconds(floorDiv(t, 1000))};
  return zone.lookup(at).offset / 60;
}

int checkedOffset(double minutes) {
  // The range is -12:00 to +14:00. isfinite comes first and the whole test is negated, so NaN is
  // refused too.
  if (!(std::isfinite(minutes) && std::trunc(minutes) == minutes && minutes >= -720 && minutes <= 840))
    throw PanchangError(PanchangErrorCode::InvalidTimezone,
                        "UTC offset must be an integer between -720 and 840, got " + numberToString(minutes));
  return static_cast<int>(minutes);
}

void put2(std::string& out, int64_t v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}
// Pads but never cuts: 12025 with width 4 stays "12025". Callers pass magnitudes, since a minus
// sign would count as a digit.
void putPadded(std::string& out, int64_t v, int width) {
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// YYYY-MM-DDTHH:MM:SS.mmm of the UTC fields of t (t already range-checked).
void putFields(std::string& out, Instant t, bool expandedYear) {
  const UtcFields f = utcFields(t);
  // The expanded form writes year 12025 as "+012025" and -1 as "-000001"; without it they read
  // "12025" and "-0001".
  if (expandedYear && (f.year < 0 || f.year > 9999)) {
    out += f.year < 0 ? '-' : '+';
    putPadded(out, f.year < 0 ? -f.year : f.year, 6);
  } else if (f.year < 0) {
    out += '-';
    putPadded(out, -f.year, 4);
  } else {
    putPadded(out, f.year, 4);
  }
  out += '-';
  put2(out, f.month);
  out += '-';
  put2(out, f.day);
  out += 'T';
  put2(out, f.hour);
  out += ':';
  put2(out, f.minute);
  out += ':';
  put2(out, f.second);
  out += '.';
  out += static_cast<char>('0' + f.millisecond / 100);
  put2(out, f.millisecond % 100);
}

// Day number of the local date, counted from 1970-01-01. 18:30 UTC on that day at +330 minutes is
// exactly one day, so the result is 1.
Instant localDayOf(const WallTimeResult& r) { return floorDiv(r.utcMs + r.offsetMinutes * kMinuteMs, kDayMs); }

}  // namespace

Timezone Timezone::parse(std::string_view text) {
  // Only plain decimal numbers are offsets: "nan", "inf" or "1e3" stay names (and fail).
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // A lone sign or an empty text has no digits and stays a name. A dot needs a digit on both
  // sides, so "5." is a name, while "5.5" parses as an offset and is refused later by
  // checkedOffset.
  bool digits = i < text.size() && text.size() <= 32;
  bool dot = false;
  for (size_t j = i; digits && j < text.size(); ++j) {
    if (text[j] == '.' && !dot && j > i && j + 1 < text.size())
      dot = true;
    else if (text[j] < '0' || text[j] > '9')
      digits = false;
  }
  if (!digits) return Timezone(std::string(text));
  double value = 0;
  // from_chars takes a leading minus but not a plus, so the plus is stepped over.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  std::from_chars(first, text.data() + text.size(), value);
  return Timezone(value);
}

// Keeps the seconds that offsetAt drops, which matters for local mean time.
int utcOffsetSeconds(std::string_view zoneName, Instant t) {
  using Seconds = std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>;
  const cctz::time_zone zone = namedZone(zoneName);
  return zone.lookup(Seconds{std::chrono::seconds(floorDiv(t, 1000))}).offset;
}

// A fixed offset is range-checked here rather than in parse, and t plays no part in it. For a
// named or absent zone t must be a valid date.
int resolveUtcOffset(const Timezone& zone, Instant t) {
  if (zone.isOffset()) return checkedOffset(zone.offsetMinutes());
  validateDate(t, DateMode::Any);
  return offsetAt(cctzZone(zone), t);
}

bool isKnownZoneName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxZoneNameBytes && ZoneIndex::instance().contains(name);
}

size_t cachedZoneCount() { return zoneCache().size(); }

// Shifts to local time, rounds down to the day and shifts back: 20:00 UTC on 1 January at +330 is
// 01:30 on the 2nd, whose start is 18:30 UTC on the 1st. The one offset serves both ways, so a
// transition in between is not seen.
Instant localDayStart(Instant t, int offsetMinutes) {
  validateDate(t, DateMode::Any);
  const Instant shift = offsetMinutes * kMinuteMs;
  return utcDayStart(t + shift) - shift;
}

// The result is no true instant: its UTC fields read as the local clock. wallTimeToUtc takes
// values of this form.
Instant toWallClock(Instant t, int offsetMinutes) {
  validateDate(t, DateMode::Any);
  return t + offsetMinutes * kMinuteMs;
}

WallTimeResult wallTimeToUtc(Instant w, const Timezone& zone, std::optional<int> hint) {
  validateDate(w, DateMode::Any);
  if (zone.isOffset()) {
    const int o = resolveUtcOffset(zone, w);
    return {w - o * kMinuteMs, o};
  }
  const cctz::time_zone tz = cctzZone(zone);
  const auto off = [&](Instant x) { return offsetAt(tz, x); };
  // The hint wins only if the zone really has that offset at the resulting instant. In a repeated
  // hour it picks the reading that keeps the caller's offset.
  if (hint) {
    const Instant h = w - *hint * kMinuteMs;
    if (off(h) == *hint) return {h, *hint};
  }
  // No offset reaches a day, so these two probes bracket the true instant: r is the offset before
  // any transition nearby, i the one after.
  const int r = off(w - kDayMs);
  const int i = off(w + kDayMs);
  const Instant s = w - r * kMinuteMs;
  const int o = off(s);
  if (r == i) return {s, o};
  // A transition lies within a day: the wall time may read in either offset, or in neither.
  const Instant u = w - i * kMinuteMs;
  const bool firstValid = o == r;
  const bool secondValid = off(u) == i;
  // Both hold when the clock goes back. London, 26 October 2025, 01:30: s is 00:30 UTC at +60 and
  // u is 01:30 UTC at 0, and the earlier one is returned.
  if (firstValid && secondValid) return s < u ? WallTimeResult{s, r} : WallTimeResult{u, i};
  if (secondValid) return {u, i};
  // Also reached when only the first reading holds, with o equal to r. Gap example: London, 30
  // March 2025, 01:30 gives s = 01:30 UTC, where the offset is already 60, so the clock reads
  // 02:30.
  return {s, o};  // in a gap: moved forward by the gap
}

InstantSpan yearBoundsInZone(int64_t year, const Timezone& zone) {
  if (year < -275'000 || year > 275'000) validateTimeValue(std::nan(""), DateMode::Any);
  // Each end is resolved with its own offset, and the last millisecond of the year is included.
  return {wallTimeToUtc(utcInstant(year, 1, 1), zone).utcMs, wallTimeToUtc(utcInstant(year + 1, 1, 1), zone).utcMs - 1};
}

LocalMidnightSequence::LocalMidnightSequence(Instant start, Timezone zone)
    : zone_(std::move(zone)), start_(validateDate(start, DateMode::Any)), last_(start_) {
  if (zone_.isOffset()) return;  // whole days; the offset itself is never needed
  lastOffset_ = resolveUtcOffset(zone_, start_);
  const Instant local = start_ + lastOffset_ * kMinuteMs;
  day_ = floorDiv(local, kDayMs);
  clockMs_ = local - day_ * kDayMs;
}

Instant LocalMidnightSequence::next() {
  if (!started_) {
    started_ = true;
    return start_;
  }
  if (zone_.isOffset()) {
    last_ = validateDate(last_ + kDayMs, DateMode::Any);
    return last_;
  }
  // A skipped calendar day (a zone moving across the date line) needs one extra step; more
  // than a few in a row cannot happen in the zone database.
  for (int attempt = 0; attempt < 8; ++attempt) {
    ++day_;
    // The starting clock time is tried first, then midnight, in case a gap pushes the clock time
    // onto another date. clockMs_ itself never changes, so a day moved by a gap does not shift the
    // days after it.
    for (const Instant wall : {day_ * kDayMs + clockMs_, day_ * kDayMs}) {
      const WallTimeResult r = wallTimeToUtc(wall, zone_, lastOffset_);
      // Both tests are needed: the result must lie on the wanted local date, and the sequence must
      // strictly rise. Pacific/Apia had no 30 December 2011; both tries land on the 31st, so the
      // loop moves on.
      if (localDayOf(r) == day_ && r.utcMs > last_) {
        last_ = r.utcMs;
        lastOffset_ = r.offsetMinutes;
        return last_;
      }
    }
  }
  throw PanchangError(PanchangErrorCode::InvalidDate, "No local day found within 8 days after " + toIsoString(last_));
}

LocalMidnightSequence localMidnightSequence(Instant start, const Timezone& zone) {
  return LocalMidnightSequence(start, zone);
}

// Finds an instant on the civil date given as UTC midnight. East of Greenwich that midnight
// already lies on the date; at -300 it is 19:00 the evening before, so local midnight, 05:00 UTC,
// is used instead.
std::optional<Instant> civilDateProbe(Instant dateMs, const Timezone& zone) {
  if (resolveUtcOffset(zone, dateMs) >= 0) return dateMs;
  const WallTimeResult midnight = wallTimeToUtc(dateMs, zone);
  // A date the zone skipped has its midnight moved onto another day, which gives no result.
  if (localDayOf(midnight) * kDayMs != utcDayStart(dateMs)) return std::nullopt;
  return midnight.utcMs;
}

std::optional<Instant> civilDateMs(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int v[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k)
    for (std::size_t i = starts[k]; i < starts[k] + lengths[k]; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v[k] = v[k] * 10 + (t[i] - '0');
    }
  if (v[0] < 1 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return std::nullopt;
  // Round trip through the day number: 2025-02-30 comes back as 2025-03-02.
  const int64_t days = daysFromCivil(v[0], static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]));
  const CivilDate back = civilFromDays(days);
  if (back.year != v[0] || back.month != static_cast<unsigned>(v[1]) || back.day != static_cast<unsigned>(v[2]))
    return std::nullopt;
  return days * kDayMs;
}

// Unlike civilDateProbe it does not look for skipped dates: west of Greenwich it takes the next
// UTC midnight, which at -300 is 19:00 on the date itself.
Instant civilDateInstant(Instant dateMs, const Timezone& zone) {
  return resolveUtcOffset(zone, dateMs) >= 0 ? dateMs : validateDate(dateMs + kDayMs, DateMode::Any);
}

std::string formatInZone(Instant t, double offsetMinutes) {
  validateDate(t, DateMode::Any);
  if (!(std::isfinite(offsetMinutes) && std::trunc(offsetMinutes) == offsetMinutes))
    throw PanchangError(PanchangErrorCode::InvalidTimezone,
                        "UTC offset must be an integer, got " + numberToString(offsetMinutes));
  // Computed in double and checked before the cast below, so a huge offset is refused instead of
  // overflowing int64_t. The offset may lie outside the limits of checkedOffset.
  const double shifted = static_cast<double>(t) + offsetMinutes * kMinuteMs;
  if (std::fabs(shifted) > static_cast<double>(kMaxDateMs)) throw RangeError("Invalid time value");
  const auto off = static_cast<int64_t>(offsetMinutes);
  std::string out;
  out.reserve(29);
  putFields(out, t + off * kMinuteMs, false);
  out += off < 0 ? '-' : '+';
  // The sign is already written, and a negative remainder would not give digits: -210 becomes
  // "-03:30".
  const int64_t magnitude = off < 0 ? -off : off;
  if (magnitude / 60 <= 60)
    put2(out, magnitude / 60);
  else
    out += std::to_string(magnitude / 60);
  out += ':';
  put2(out, magnitude % 60);
  return out;
}

std::string formatInZone(Instant t, const Timezone& zone) {
  return formatInZone(t, static_cast<double>(resolveUtcOffset(zone, t)));
}

std::string toIsoString(Instant t) {
  if (t < -kMaxDateMs || t > kMaxDateMs) throw RangeError("Invalid time value");
  std::string out;
  out.reserve(27);
  putFields(out, t, true);
  out += 'Z';
  return out;
}

}  // namespace kirav::engine
