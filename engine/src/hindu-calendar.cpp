/*
 * Finds the dates of sankrantis, regional solar new years and Ekadashi fasts for a place, time
 * zone and ayanamsa. A sankranti is located by stepping through a window one day at a time and
 * then halving the step in which the sun's sign changes. The moment found becomes a date through
 * the sunrise or sunset rule that applies, mostly by way of hinduDayAround. A place without
 * sunrise or sunset yields an empty optional or a skipped day, while other errors reach the
 * caller. Dates are handled as 00:00Z labels and converted by civilDateInstant at the end.
 */
#include "kirav/engine/hindu-calendar.hpp"

#include <cmath>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

constexpr int64_t kHourMs = 3'600'000;

int64_t checkYear(double year, const char* label) {
  if (!std::isfinite(year) || std::floor(year) != year) {
    throw RangeError(std::string(label) + " must be integer, got " + runtime::numberToString(year));
  }
  return static_cast<int64_t>(year);
}

int sunRashi(Instant t, const std::string& ayanamsa) { return rashiIndex(getSiderealSunLongitude(t, ayanamsa)); }

// Only these two codes mean that the sun does not rise or set; the catch blocks rethrow everything
// else.
bool isPolarError(const PanchangError& e) { return e.code() == codes::kNoSunrise || e.code() == codes::kNoSunset; }

std::optional<Instant> sunriseAfter(Instant t, const GeoLocation& location) {
  try {
    return getSunrise(t, location);
  } catch (const PanchangError& e) {
    if (isPolarError(e)) return std::nullopt;
    throw;
  }
}

// 00:00Z milliseconds of the local civil date holding t.
Instant localDateOf(Instant t, const Timezone& zone) { return utcDayStart(toWallClock(t, resolveUtcOffset(zone, t))); }

Instant reportedDate(Instant t, const Timezone& zone) { return civilDateInstant(localDateOf(t, zone), zone); }

// The day a sankranti is observed by the sunrise that opens its Hindu day: that sunrise when
// the sankranti comes before (or, with `atSunsetCounts`, at) the day's sunset, else the next
// sunrise; the sankranti itself without sunrise or sunset.
Instant sankrantiDayInstant(Instant moment, const GeoLocation& location, bool atSunsetCounts) {
  const auto day = hinduDayAround(moment, location);
  if (!day) return moment;
  const bool today = atSunsetCounts ? moment <= day->sunset : moment < day->sunset;
  return today ? day->sunrise : day->nextSunrise;
}

}  // namespace

int tithiIndexOf(double moonLongitude, double sunLongitude) {
  // A tithi is 12 degrees of the moon's lead over the sun: moon 130 and sun 5 give 125 / 12, so
  // index 10, the eleventh tithi.
  const int i = static_cast<int>(std::floor(normalizeDegrees(moonLongitude - sunLongitude) / 12.0));
  return i > 29 ? 29 : i;
}

// Expects one sign change between lo and hi. Throughout the loop lo stays in the old sign and hi
// outside it, so the returned hi already lies in the new sign, at most one second after the
// change.
Instant bisectRashiChange(Instant lo, Instant hi, const std::string& ayanamsa) {
  const int before = sunRashi(lo, ayanamsa);
  while (hi - lo > 1000) {
    const Instant mid = lo + (hi - lo) / 2;
    if (sunRashi(mid, ayanamsa) == before) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

std::optional<HinduDayAround> hinduDayAround(Instant t, const GeoLocation& location) {
  try {
    // Starting 30 hours back leaves room to find a sunrise before t; the loop then moves forward
    // to the last one that is not after t.
    Instant rise = getSunrise(t - 30 * kHourMs, location);
    for (int i = 0; i < 3; ++i) {
      // The extra millisecond keeps the search from finding the same sunrise again.
      const Instant next = getSunrise(rise + 1, location);
      if (next > t) break;
      rise = next;
    }
    if (rise > t) return std::nullopt;
    const Instant set = getSunset(rise, location);
    const Instant next = getSunrise(rise + 1, location);
    return HinduDayAround{rise, set, next};
  } catch (const PanchangError& e) {
    if (isPolarError(e)) return std::nullopt;
    throw;
  }
}

std::vector<Sankranti> computeSankrantisForYear(double yearValue, const GeoLocation& location,
                                                const CalendarOptions& options) {
  const int64_t year = checkYear(yearValue, "year");
  validateLocation(location);
  checkAyanamsaType(options.ayanamsa);
  validateDate(utcInstant(year, 7, 1));
  // One offset, taken on 1 July, sets the window for the whole year; the spare day at each end
  // absorbs seasonal clock changes.
  const int offset = resolveUtcOffset(options.timezone, utcInstant(year, 7, 1));
  const Instant offsetMs = static_cast<Instant>(offset) * 60'000;
  const Instant start = utcInstant(year, 1, 1) - offsetMs - kDayMs;
  const Instant end = utcInstant(year, 12, 31, 23, 59) - offsetMs + kDayMs;
  const LocaleTable& names = localeTable(options.language);

  std::vector<Sankranti> out;
  Instant prev = start;
  int prevRashi = sunRashi(prev, options.ayanamsa);
  // The bound runs past end so that a last step shorter than a day is still probed, clamped to
  // end.
  for (Instant t = start + kDayMs; t <= end + kDayMs - 1; t += kDayMs) {
    const Instant probe = std::min(t, end);
    const int rashi = sunRashi(probe, options.ayanamsa);
    // The sun moves about one degree a day, so a step can cross at most one 30-degree boundary.
    if (rashi != prevRashi) {
      const Instant moment = bisectRashiChange(prev, probe, options.ayanamsa);
      const Instant observed = sankrantiDayInstant(moment, location, true);
      const Instant dateMs = localDateOf(observed, options.timezone);
      // The year is tested on the observed date, not the moment, because the sunset rule can carry
      // a sankranti into the next year and the window overlaps its neighbours.
      if (utcFields(dateMs).year == year) {
        out.push_back(
            {civilDateInstant(dateMs, options.timezone), moment, rashi, names.masaNames[static_cast<size_t>(rashi)]});
      }
    }
    prev = probe;
    prevRashi = rashi;
    if (probe == end) break;
  }
  return out;
}

bool keepsSolarNewYear(const std::string& region) {
  for (const char* r : {"tamil", "tamil-nadu", "kerala", "punjab", "bengal", "west-bengal", "assam", "odisha"}) {
    if (region == r) return true;
  }
  return false;
}

// Looks for the entry into sign 0 between 31 March and 20 April local time, and returns nothing if
// the sun does not enter it in that window.
std::optional<Instant> meshaSankranti(int64_t year, const GeoLocation& location, const CalendarOptions& options) {
  (void)location;
  const int offset = resolveUtcOffset(options.timezone, utcInstant(year, 4, 1));
  const Instant offsetMs = static_cast<Instant>(offset) * 60'000;
  const Instant first = utcInstant(year, 3, 31) - offsetMs;
  const Instant last = utcInstant(year, 4, 20) - offsetMs;
  Instant prev = first;
  int prevRashi = sunRashi(prev, options.ayanamsa);
  for (Instant t = first + kDayMs; t <= last; t += kDayMs) {
    const int rashi = sunRashi(t, options.ayanamsa);
    if (rashi == 0 && prevRashi != 0) return bisectRashiChange(prev, t, options.ayanamsa);
    prev = t;
    prevRashi = rashi;
  }
  return std::nullopt;
}

std::optional<Instant> solarNewYear(int64_t year, const std::string& region, const GeoLocation& location,
                                    const CalendarOptions& options) {
  const auto moment = meshaSankranti(year, location, options);
  if (!moment) return std::nullopt;
  const Timezone& zone = options.timezone;
  const Instant m = *moment;
  if (region == "punjab") return reportedDate(m, zone);
  if (region == "bengal" || region == "west-bengal") {
    // The label is a 00:00Z value, so adding a day gives the next civil date even when the local
    // day is 23 or 25 hours long.
    return civilDateInstant(localDateOf(m, zone) + kDayMs, zone);
  }
  if (region == "kerala") {
    // Kerala takes the date of the first sunrise after the sankranti, or of the sankranti itself
    // where there is no sunrise.
    const auto rise = sunriseAfter(m, location);
    return reportedDate(rise.value_or(m), zone);
  }
  if (region == "odisha") {
    const auto day = hinduDayAround(m, location);
    if (!day || m < day->sunset) return reportedDate(m, zone);
    // For a 12-hour night the limit falls 3 h 46 min 48 s after sunset; a later sankranti takes
    // the date of the next sunrise.
    const Instant night = day->nextSunrise - day->sunset;
    // Later than 315/1000 of the night (integer arithmetic: exact, no rounding of the bound).
    if ((m - day->sunset) * 1000 > night * 315) return reportedDate(day->nextSunrise, zone);
    return reportedDate(m, zone);
  }
  // Every other region, listed in keepsSolarNewYear or not, follows the sunset rule, and a
  // sankranti exactly at sunset goes to the next day.
  return reportedDate(sankrantiDayInstant(m, location, false), zone);
}

// Records the tithi at each sunrise, then picks dates by comparing neighbouring days. An Ekadashi
// is thus judged by which sunrises it holds, not by its start or end time.
std::vector<Instant> computeEkadashiDatesForYear(double yearValue, const GeoLocation& location,
                                                 const CalendarOptions& options) {
  const int64_t year = checkYear(yearValue, "year");
  validateLocation(location);
  checkAyanamsaType(options.ayanamsa);
  validateDate(utcInstant(year, 7, 1));
  struct DayTithi {
    Instant dateMs;
    int tithi;
  };
  std::vector<DayTithi> days;
  std::optional<int> hint;
  // The scan runs to 2 January because an Ekadashi at the sunrise of 1 January can still move back
  // to 31 December, and judging it needs the sunrise after it.
  for (Instant d = utcInstant(year - 1, 12, 31); d <= utcInstant(year + 1, 1, 2); d += kDayMs) {
    const WallTimeResult midnight = wallTimeToUtc(d, options.timezone, hint);
    hint = midnight.offsetMinutes;
    // A civil date that the zone skipped, as Samoa did with 30 December 2011, does not convert
    // back to itself and is left out.
    if (utcDayStart(toWallClock(midnight.utcMs, midnight.offsetMinutes)) != d) continue;
    try {
      const Instant rise = getSunrise(midnight.utcMs, location);
      // The results are dropped; the calls matter because they throw when the day has no sunset or
      // no following sunrise, which keeps the day off the list.
      getSunset(rise, location);
      getSunrise(rise + 1, location);
      days.push_back({d, tithiIndexOf(getSiderealMoonLongitude(rise, options.ayanamsa),
                                      getSiderealSunLongitude(rise, options.ayanamsa))});
    } catch (const PanchangError& e) {
      if (!isPolarError(e)) throw;
    }
  }

  std::vector<Instant> listed;  // 00:00Z of each chosen date
  for (size_t i = 0; i + 1 < days.size(); ++i) {
    // Skipped days leave gaps, and only consecutive dates can be compared.
    if (days[i + 1].dateMs != days[i].dateMs + kDayMs) continue;
    const int a = days[i].tithi;
    const int b = days[i + 1].tithi;
    const bool ekadashi = a == 10 || a == 25;
    // When Ekadashi holds two sunrises, as in 10, 10, 11, the first pair fails this test and the
    // second day is listed.
    if (ekadashi && b != a) {
      const bool trayodashiNext = b == 12 || b == 27;
      // Ekadashi touches three days (trisprisha): the fast moves to the day before, on whose
      // sunrise Dashami still held.
      const bool previousKnown = i > 0 && days[i - 1].dateMs == days[i].dateMs - kDayMs;
      // Sunrise tithis 9, 10, 12 list the first date, while 9, 10, 11 list the second.
      listed.push_back(trayodashiNext && previousKnown ? days[i].dateMs - kDayMs : days[i].dateMs);
    } else if ((a == 9 && b == 11) || (a == 24 && b == 26)) {
      listed.push_back(days[i].dateMs);  // Ekadashi held no sunrise
    }
  }
  std::vector<Instant> out;
  for (Instant d : listed) {
    if (utcFields(d).year == year) out.push_back(civilDateInstant(d, options.timezone));
  }
  return out;
}

}  // namespace kirav::engine
