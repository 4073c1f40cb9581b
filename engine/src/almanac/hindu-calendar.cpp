/*
 * Converts between civil dates and the Hindu calendar, and finds the dates in a year on which the
 * new year, the sankrantis and Ekadashi fall. The searches step day by day, read the tithi, month
 * or solar rashi at each step, and act when it differs from the previous step. While scanning, a
 * civil date is held as its 00:00Z instant, and civilDateInstant turns it into the reported
 * result. Days without sunrise or sunset are skipped or given a fallback in the scans, whereas a
 * single-date conversion throws. Nothing is kept between calls.
 */
#include "kirav/engine/hindu-calendar.hpp"

#include <algorithm>
#include <cmath>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// The whole-number test runs first, so NaN, infinities and fractions get a message naming the
// argument, and boundedYear then only has to judge the size.
int64_t checkYear(double year, const char* label) {
  if (!std::isfinite(year) || std::floor(year) != year) {
    throw RangeError(std::string(label) + " must be integer, got " + runtime::numberToString(year));
  }
  return boundedYear(year);
}

int sunRashi(Instant t, const std::string& ayanamsa) { return rashiIndex(getSiderealSunLongitude(t, ayanamsa)); }

// Separates "the sun does not rise or set here", which callers turn into an empty result or a
// skipped day, from other failures, which they rethrow.
bool isPolarError(const PanchangError& e) {
  return e.code() == PanchangErrorCode::NoSunrise || e.code() == PanchangErrorCode::NoSunset;
}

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

// Goes through the local date first, so every instant within one local day reports the same value.
Instant reportedDate(Instant t, const Timezone& zone) { return civilDateInstant(localDateOf(t, zone), zone); }

// The day a sankranti is observed by the sunrise that opens its Hindu day: that sunrise when
// the sankranti comes before (or, with `atSunsetCounts`, at) the day's sunset, else the next
// sunrise; the sankranti itself without sunrise or sunset.
Instant sankrantiDayInstant(Instant moment, const GeoLocation& location, bool atSunsetCounts) {
  const auto day = hinduDayAround(moment, location);
  if (!day) return moment;
  // The two modes differ only for a sankranti exactly at sunset: the yearly list keeps it on the
  // current day, solarNewYear moves it to the next sunrise.
  const bool today = atSunsetCounts ? moment <= day->sunset : moment < day->sunset;
  return today ? day->sunrise : day->nextSunrise;
}

// Settings for calendar lookups that read just the tithi, month, samvat and vara, so end times are
// off and the section list is empty. A given system overrides the caller's masaSystem.
PanchangOptions calendarRun(const CalendarOptions& options, std::optional<std::string> system = std::nullopt) {
  PanchangOptions o = options;
  o.sections = std::vector<std::string>{};
  o.computeEndTimes = false;
  if (system) o.masaSystem = *system;
  return o;
}

}  // namespace

// The range test is written negated so that NaN fails it too. Rejection is left to validateDate,
// which is handed an instant just past the limit; the cast below relies on that call throwing.
int64_t boundedYear(double value) {
  // A date object spans about 273,790 years either side of 1970.
  if (!(value >= -271'000 && value <= 275'000)) validateDate(kMaxDateMs + 1, DateMode::Any);
  return static_cast<int64_t>(value);
}

int64_t getKaliYugaYear(Instant t) {
  validateDate(t);
  const int64_t year = utcFields(t).year;
  // The count steps up at the Hindu new year, not on 1 January: in 2024 it is 5124 before that
  // instant and 5125 from it onwards.
  return t >= hinduNewYearInstant(year) ? year + 3101 : year + 3100;
}

std::optional<Instant> getHinduNewYear(double gregorianYear, const std::string& region, const GeoLocation& location,
                                       const CalendarOptions& options) {
  validateLocation(location);
  const int64_t year = checkYear(gregorianYear, "gregorianYear");
  if (keepsSolarNewYear(region)) {
    validateDate(utcInstant(year, 4, 1));
    return solarNewYear(year, region, location, options);
  }
  // The amanta system is forced whatever the caller chose, because the test below needs months
  // that turn over after Amavasya.
  const PanchangOptions run = calendarRun(options, "amanta");
  struct Seen {
    Instant dateMs;
    int month;
    bool adhika;
    int tithi;
  };
  std::optional<Seen> prev;
  for (Instant d = utcInstant(year, 2, 15); d <= utcInstant(year, 5, 15); d += kDayMs) {
    const auto probe = civilDateProbe(d, options.timezone);
    // Dates without a probe or a daily calendar leave prev untouched, so prev may be more than a
    // day old. The kshaya test therefore checks adjacency itself.
    if (!probe) continue;
    const auto cal = getDailyCalendar(*probe, location, run);
    if (!cal) continue;
    const Seen here{d, cal->chandramasa.amantaIndex, cal->chandramasa.isAdhika, cal->tithi.index};
    // Needs a preceding day outside regular month 0, so a scan that starts inside the month does
    // not mistake its first day for the new year. When an adhika month 0 comes first, the year
    // opens at the regular one after it.
    if (here.month == 0 && !here.adhika && prev && (prev->month != 0 || prev->adhika)) {
      // Pratipada held no sunrise: the year opens on the Amavasya day before it.
      const bool kshaya = prev->dateMs == d - kDayMs && !prev->adhika && prev->tithi == 29 && here.tithi == 1;
      return civilDateInstant(kshaya ? prev->dateMs : d, options.timezone);
    }
    prev = here;
  }
  return std::nullopt;
}

HinduDate convertGregorianToHindu(Instant date, const GeoLocation& location, const CalendarOptions& options) {
  validateDate(date);
  validateLocation(location);
  const auto cal = getDailyCalendar(date, location, calendarRun(options));
  if (!cal) {
    throw PanchangError(PanchangErrorCode::NoSunrise,
                        "Cannot convert " + toIsoString(date) + " to Hindu calendar: polar location with no sunrise");
  }
  HinduDate h;
  h.tithiName = cal->tithi.name;
  // Runs from 1 to 30 over the whole lunar month, so index 14 becomes 15 and index 29 becomes 30;
  // pakshaTithi counts within the fortnight.
  h.tithi = cal->tithi.index + 1;
  h.pakshaTithi = cal->tithi.number;
  h.paksha = cal->tithi.paksha;
  h.masaName = cal->chandramasa.name;
  h.masaIndex = cal->chandramasa.index;
  h.isAdhika = cal->chandramasa.isAdhika;
  h.vikramSamvat = cal->samvat.vikramSamvat;
  h.shakaSamvat = cal->samvat.shakaSamvat;
  h.varaName = cal->vara.name;
  h.varaIndex = cal->vara.index;
  return h;
}

// Works by trial: converts each day near an estimated date and keeps those that match. The result
// may be empty when the tithi held no sunrise, or hold several dates when it held two or when an
// adhika and a regular month both match.
std::vector<Instant> convertHinduToGregorian(const HinduDateInput& date, const GeoLocation& location,
                                             const CalendarOptions& options) {
  validateLocation(location);
  const auto inRange = [](double v, double lo, double hi) {
    return std::isfinite(v) && std::floor(v) == v && v >= lo && v <= hi;
  };
  if (!inRange(date.masaIndex, 0, 11)) {
    throw RangeError("masaIndex must be in [0, 11], got " + runtime::numberToString(date.masaIndex));
  }
  if (!inRange(date.pakshaTithi, 1, 15)) {
    throw RangeError("pakshaTithi must be in [1, 15], got " + runtime::numberToString(date.pakshaTithi));
  }
  if (date.paksha != "shukla" && date.paksha != "krishna") throw RangeError("paksha must be 'shukla' or 'krishna'");
  if (!std::isfinite(date.vikramSamvat) || std::floor(date.vikramSamvat) != date.vikramSamvat) {
    throw PanchangError(PanchangErrorCode::InvalidDate,
                        "vikramSamvat must be an integer, got " + runtime::numberToString(date.vikramSamvat));
  }
  const int64_t samvat = boundedYear(date.vikramSamvat);
  const auto masa = static_cast<int>(date.masaIndex);
  const int pakshaTithi = static_cast<int>(date.pakshaTithi);
  const int64_t g = samvat - 57;
  // Maps to the 0-based tithi of the lunar month: shukla 1 to 15 gives 0 to 14, krishna 1 to 15
  // gives 15 to 29.
  const int target = date.paksha == "shukla" ? pakshaTithi - 1 : pakshaTithi + 14;
  const PanchangOptions run = calendarRun(options);
  // Purnimanta Chaitra Krishna opens the Vikram year in one reckoning and closes it in another.
  const bool chaitraKrishna = run.masaSystem != "amanta" && masa == 0 && date.paksha == "krishna";

  // Covers 111 days, wide enough to absorb the rough centre and an inserted month; the samvat
  // check drops matches from a neighbouring year. With clampToWindow, days outside the supported
  // range are skipped instead of making validateDate throw.
  const auto search = [&](Instant centre, bool clampToWindow) {
    const Instant first = centre - 50 * kDayMs, last = centre + 60 * kDayMs;
    validateDate(first, DateMode::Any);
    validateDate(last, DateMode::Any);
    std::vector<Instant> found;
    for (Instant d = first; d <= last; d += kDayMs) {
      if (clampToWindow && (d < kSupportedStartMs || d > kSupportedEndMs)) continue;
      validateDate(d);
      const auto probe = civilDateProbe(d, run.timezone);
      if (!probe) continue;
      const auto cal = getDailyCalendar(*probe, location, run);
      if (!cal) continue;
      if (cal->tithi.index == target && cal->chandramasa.index == masa && cal->samvat.vikramSamvat == samvat &&
          (!date.adhikaOnly || cal->chandramasa.isAdhika)) {
        found.push_back(civilDateInstant(d, run.timezone));
      }
    }
    return found;
  };
  // Takes 25 March as the start of month 0 and 30 days per month. For samvat 2081, g is 2024 and
  // month 11 centres on 18 February 2025.
  const Instant centre = chaitraKrishna ? utcInstant(g + 1, 3, 10) : utcInstant(g, 3, 25) + 30 * kDayMs * masa;
  std::vector<Instant> out;
  // The extra window at the year's opening is optional, hence the clamping: a year at the edge of
  // the supported range can still be answered from the main window.
  if (chaitraKrishna) out = search(clampToSupportedRange(utcInstant(g, 3, 25)), true);
  for (Instant d : search(centre, false)) {
    if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  }
  return out;
}

// Each tithi spans 12 degrees of the moon's lead over the sun. Moon at 10 and sun at 350 differ by
// -340, which normalizes to 20 and gives index 1. The cap keeps a lead rounded up to 360 from
// yielding 30.
int tithiIndexOf(double moonLongitude, double sunLongitude) {
  const int i = static_cast<int>(std::floor(normalizeDegrees(moonLongitude - sunLongitude) / 12.0));
  return i > 29 ? 29 : i;
}

// Requires different rashis at lo and hi, with a single change between them. lo keeps the old
// rashi and hi the new one, so returning hi gives an instant already past the change, by at most a
// second. A one-day bracket takes 17 halvings.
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
    // Starts 30 hours back to land on a sunrise before t, then moves forward while the next one is
    // not after t. With sunrise at 06:00 and t at 07:00, the search starts at 01:00 the day before
    // and advances once. A t exactly at sunrise belongs to the day it opens.
    Instant rise = getSunrise(t - 30 * kHourMs, location);
    for (int i = 0; i < 3; ++i) {
      // The extra millisecond keeps the search from returning the same sunrise again.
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
  // One mid-year offset serves the whole scan; the extra day at each end absorbs offset changes
  // and sankrantis observed on a later date.
  const int offset = resolveUtcOffset(options.timezone, utcInstant(year, 7, 1));
  const Instant offsetMs = static_cast<Instant>(offset) * kMinuteMs;
  const Instant start = utcInstant(year, 1, 1) - offsetMs - kDayMs;
  const Instant end = utcInstant(year, 12, 31, 23, 59) - offsetMs + kDayMs;
  const LocaleTable& names = localeTable(options.language);

  std::vector<Sankranti> out;
  Instant prev = start;
  int prevRashi = sunRashi(prev, options.ayanamsa);
  for (Instant t = start + kDayMs; t <= end + kDayMs - 1; t += kDayMs) {
    // The last step is shortened to land on end, so the tail of the range is sampled too. The sun
    // stays about a month in each rashi, so daily samples cannot jump over one.
    const Instant probe = std::min(t, end);
    const int rashi = sunRashi(probe, options.ayanamsa);
    if (rashi != prevRashi) {
      const Instant moment = bisectRashiChange(prev, probe, options.ayanamsa);
      const Instant observed = sankrantiDayInstant(moment, location, true);
      const Instant dateMs = localDateOf(observed, options.timezone);
      // The year is judged by the observed date, not the moment: a sankranti after sunset on 31
      // December is observed on 1 January and belongs to the next year's list.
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

// Matching is exact and case-sensitive; any other spelling makes getHinduNewYear use the lunar
// scan.
bool keepsSolarNewYear(const std::string& region) {
  for (const char* r : {"tamil", "tamil-nadu", "kerala", "punjab", "bengal", "west-bengal", "assam", "odisha"}) {
    if (region == r) return true;
  }
  return false;
}

// Looks for the sun entering rashi 0 between 31 March and 20 April local time, and returns nothing
// if the entry falls outside those dates.
std::optional<Instant> meshaSankranti(int64_t year, const GeoLocation& location, const CalendarOptions& options) {
  (void)location;
  const int offset = resolveUtcOffset(options.timezone, utcInstant(year, 4, 1));
  const Instant offsetMs = static_cast<Instant>(offset) * kMinuteMs;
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
    return civilDateInstant(localDateOf(m, zone) + kDayMs, zone);
  }
  if (region == "kerala") {
    // Without a sunrise to wait for, the date of the sankranti itself is used.
    const auto rise = sunriseAfter(m, location);
    return reportedDate(rise.value_or(m), zone);
  }
  if (region == "odisha") {
    const auto day = hinduDayAround(m, location);
    if (!day || m < day->sunset) return reportedDate(m, zone);
    // For a 12-hour night from 18:00 the limit is 3 h 46 min 48 s, so a sankranti after 21:46:48
    // moves to the next sunrise's date. One exactly at the limit keeps its own date.
    const Instant night = day->nextSunrise - day->sunset;
    // Later than 315/1000 of the night (integer arithmetic: exact, no rounding of the bound).
    if ((m - day->sunset) * 1000 > night * 315) return reportedDate(day->nextSunrise, zone);
    return reportedDate(m, zone);
  }
  // Listed regions without a branch above, such as tamil and assam, follow the sunset rule.
  return reportedDate(sankrantiDayInstant(m, location, false), zone);
}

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
  // Runs past both ends of the year because each day is judged with its neighbours: 1 January of
  // the next year can move back to 31 December, and judging it needs 2 January.
  for (Instant d = utcInstant(year - 1, 12, 31); d <= utcInstant(year + 1, 1, 2); d += kDayMs) {
    const WallTimeResult midnight = wallTimeToUtc(d, options.timezone, hint);
    hint = midnight.offsetMinutes;
    // Drops a civil date that the zone skipped, where the resolved midnight falls on another date.
    if (utcDayStart(toWallClock(midnight.utcMs, midnight.offsetMinutes)) != d) continue;
    try {
      const Instant rise = getSunrise(midnight.utcMs, location);
      // These two results are discarded; the calls are made so that a day lacking a sunset or a
      // following sunrise throws and is left out.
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
    // After a gap the next entry is not the following sunrise, so the pair says nothing about this
    // day.
    if (days[i + 1].dateMs != days[i].dateMs + kDayMs) continue;
    const int a = days[i].tithi;
    const int b = days[i + 1].tithi;
    const bool ekadashi = a == 10 || a == 25;
    // When Ekadashi holds two sunrises, only the second day passes: sunrise tithis 9, 10, 10, 11
    // list the second 10.
    if (ekadashi && b != a) {
      // Sunrise tithis 10 then 12 mean that Dwadashi began and ended between two sunrises.
      const bool trayodashiNext = b == 12 || b == 27;
      // Ekadashi touches three days (trisprisha): the fast moves to the day before, on whose
      // sunrise Dashami still held.
      const bool previousKnown = i > 0 && days[i - 1].dateMs == days[i].dateMs - kDayMs;
      listed.push_back(trayodashiNext && previousKnown ? days[i].dateMs - kDayMs : days[i].dateMs);
    } else if ((a == 9 && b == 11) || (a == 24 && b == 26)) {
      listed.push_back(days[i].dateMs);  // Ekadashi held no sunrise
    }
  }
  std::vector<Instant> out;
  for (Instant d : listed) {
    // Filtering comes after the shift to the day before, so a fast moved across 1 January counts
    // in the year where it ends up.
    if (utcFields(d).year == year) out.push_back(civilDateInstant(d, options.timezone));
  }
  return out;
}

}  // namespace kirav::engine
