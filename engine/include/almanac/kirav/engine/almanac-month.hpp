#pragma once
// A civil month of the almanac at one place: the calendar grid (each local date with its
// sunrise tithi, the tithis that begin before the next sunrise, the nakshatra, the Moon's
// phase and the day's festivals of a region), and the festival list of a month or a year with
// its Purnima, Amavasya, Sankranti and Ekadashi entries and the puja windows of the rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/festival-hook.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/muhurta.hpp"
#include "kirav/engine/panchang.hpp"

namespace kirav::engine {

// ---- Regions -------------------------------------------------------------------------------

struct FestivalRegionInfo {
  std::string id;    // "all", "west-bengal", ...: what settings and --region store
  std::string name;  // display name in the requested language ("All regions", "West Bengal")
};
// "all" first, then every region the festival rules name, in a fixed order.
std::vector<FestivalRegionInfo> festivalRegionList(std::string_view language = "en");
// A stored or given region: a known id as it is, a legacy name mapped ("bengal" ->
// "west-bengal"), anything else (unknown, empty, over-long) reads as "all".
std::string festivalRegionOrDefault(std::string_view region);

// How many local dates `t` lies after the local date of `reference` (0 the same day, 1 the
// next): the "+1" mark of times after midnight.
int localDayOffset(Instant t, Instant reference, int offsetMinutes);

// ---- Month grid ----------------------------------------------------------------------------

// A tithi of a grid day; `endTime` is its true end, also when that is after the next sunrise.
struct MonthTithi {
  int index = 0;  // 0..29
  std::string name;
  std::string paksha;  // "shukla" or "krishna"
  std::optional<Instant> startTime, endTime;
  std::optional<std::string> endTimeLocal;
  bool endsNextDay = false;  // the end falls on a later local date than the day's sunrise
};

struct MoonPhaseOfDay {
  double illumination = 0;  // percent at sunrise, 0..100
  bool waxing = true;       // Shukla paksha at sunrise
  // "new_moon", "first_quarter", "full_moon", "last_quarter" when that phase falls between
  // this sunrise and the next; otherwise absent.
  std::optional<std::string> event;
  std::optional<Instant> eventTime;
  std::optional<std::string> eventTimeLocal;
};

struct MonthDay {
  std::string date;        // local YYYY-MM-DD
  Instant dateMs = 0;      // 00:00Z of the local date
  bool available = false;  // false: no sunrise that local day (polar); the fields below are empty
  Instant sunrise = 0;
  std::string sunriseLocal;
  VaraInfo vara;
  // The tithi at sunrise first, then each tithi that begins before the next sunrise (two
  // tithis meet in the day; three when one is kshaya).
  std::vector<MonthTithi> tithis;
  NakshatraInfo nakshatra;  // at sunrise; endTime its true end
  std::optional<std::string> nakshatraEndLocal;
  MoonPhaseOfDay moon;
  ChandraMasa chandramasa;
  // The day's festivals and vrats of the region (eclipse entries first, as in the daily record).
  std::vector<FestivalEntry> festivals;
  bool purnima = false, amavasya = false, ekadashi = false;  // by the sunrise tithi
  std::optional<int> sankrantiRashi;                         // the Sun enters this sign today
  std::optional<std::string> sankrantiName;
  std::optional<EclipseEvent> eclipse;
};

struct MonthGrid {
  int year = 0, month = 0;  // civil month, 1..12
  GeoLocation location{0, 0, std::nullopt};
  int offsetMinutes = 0;  // at the first day
  std::optional<std::string> zone;
  std::string region;  // normalised
  std::string masaSystem;
  // The lunar months the days fall in, in order, each once ("Pausha", "Adhika Shravana").
  std::vector<std::string> amantaMonths, purnimantaMonths;
  int64_t vikramSamvat = 0, shakaSamvat = 0;  // at the first day
  int firstWeekday = 0;                       // weekday of the 1st (0 = Sunday), for the grid
  std::vector<MonthDay> days;                 // every local date of the month
};

// The grid of civil month `month` (1..12) of `year` (1900..2100) at the place, in the zone,
// region, language, ayanamsa and month system of `options`. Range errors for a bad month or
// year; the engine's errors for a bad place or zone.
MonthGrid computeMonthGrid(int year, int month, const GeoLocation& location, const PanchangOptions& options);

// ---- Festival list -------------------------------------------------------------------------

// A time window of a festival's worship, named by key ("lakshmi_puja", "nishita_puja",
// "madhyahna_puja", "pradosha_puja", "moonrise").
struct PujaWindow {
  std::string key;
  std::string name;  // localised
  Instant start = 0, end = 0;
  std::string startLocal, endLocal;
  bool endsNextDay = false;
};

struct FestivalListEntry {
  std::string date;  // local YYYY-MM-DD of the Hindu day
  Instant dateMs = 0;
  FestivalEntry festival;  // "purnima" and "amavasya" types join those of the daily record
  // Ekadashi: one entry per Ekadashi; both dates set when the Smarta and Vaishnava fasts fall on
  // different days (`date` is then the Smarta day).
  std::optional<std::string> smartaDate, vaishnavaDate;
  std::vector<PujaWindow> pujaWindows;
};

struct FestivalList {
  std::string from, to;  // local dates, inclusive
  std::string region;
  std::vector<FestivalListEntry> entries;  // in date order
};

// The festivals of a civil month or year at the place and region of `options`.
FestivalList computeFestivalListForMonth(int year, int month, const GeoLocation& location,
                                         const PanchangOptions& options);
FestivalList computeFestivalListForYear(int year, const GeoLocation& location, const PanchangOptions& options);

}  // namespace kirav::engine
