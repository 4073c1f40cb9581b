#pragma once
// The almanac of one instant and of one Hindu day (sunrise to the next sunrise): the limbs with
// their start and end times, sun and moon times, the lunar and solar months, samvat, the
// muhurta windows and day periods, and the day's special combinations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/festival-hook.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/muhurta.hpp"
#include "kirav/engine/panchang-elements.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {

// Hit and miss counts of a request's ephemeris cache.
struct CacheCounts {
  uint64_t hits = 0;
  uint64_t misses = 0;
};

struct PanchangOptions {
  std::string ayanamsa = "lahiri";
  std::string language = "en";  // "en" or "hi"
  bool computeEndTimes = true;
  std::string masaSystem = "purnimanta";  // or "amanta"
  std::string region = "all";
  std::optional<double> janmaRashi;      // 0..11
  std::optional<double> janmaNakshatra;  // 0..26
  Timezone timezone;                     // required by the daily operations
  // Any of "festivals", "eclipse", "moonTimes", "lunarWindows"; absent = all four.
  std::optional<std::vector<std::string>> sections;
  // When set, the request's ephemeris cache adds its hit and miss counts here (benchmarks).
  CacheCounts* cacheCounts = nullptr;
};

struct IndexName {
  int index = 0;
  std::string name;
};

struct InstantPanchang {
  Instant timestamp = 0;
  GeoLocation location{0, 0, std::nullopt};
  double ayanamsa = 0;
  double sunLongitude = 0;
  IndexName sunNakshatra;
  double moonLongitude = 0;
  IndexName moonRashi;
  TithiInfo tithi;
  NakshatraInfo nakshatra;
  YogaInfo yoga;
  KaranaInfo karana;
  VaraInfo vara;
  ChandraMasa chandramasa;
  Samvat samvat;
  bool panchaka = false;
  PanchakaInfo panchakaInfo;
  GandaMula gandaMula;
  std::vector<SpecialYoga> specialYogas;
  AnandadiYoga anandadiYoga;
  std::vector<FestivalEntry> festivals;
  std::optional<ChandraBalam> chandraBalam;
  std::optional<Tarabala> tarabala;
};

// Null when no sunrise precedes the instant within a day (polar day or night).
std::optional<InstantPanchang> getInstantPanchang(Instant t, const GeoLocation& location,
                                                  const PanchangOptions& options = {});

struct DailyPanchang {
  Instant date = 0;
  GeoLocation location{0, 0, std::nullopt};
  int offsetMinutes = 0;
  std::optional<std::string> zone;
  double ayanamsa = 0;
  struct Sun {
    Instant rise = 0, set = 0, nextRise = 0;
    std::string riseLocal, setLocal, nextRiseLocal;
    double dayDurationMinutes = 0, nightDurationMinutes = 0;
    double siderealLongitude = 0;
    IndexName nakshatra;
  } sun;
  struct Moon {
    std::optional<Instant> rise, set;
    std::optional<std::string> riseLocal, setLocal;
    double siderealLongitude = 0;
    IndexName rashi;
  } moon;
  std::vector<ElementEntry<TithiInfo>> tithis;
  std::vector<ElementEntry<NakshatraInfo>> nakshatras;
  std::vector<ElementEntry<YogaInfo>> yogas;
  std::vector<ElementEntry<KaranaInfo>> karanas;
  VaraInfo vara;
  IndexName masa;
  ChandraMasa chandramasa;
  Samvat samvat;
  struct Muhurtas {
    std::optional<Window> abhijit;
    Window brahma, vijaya, godhuli, nishita;
    std::vector<Window> amritKala;
    Window madhyahna, pratahSandhya, sayahnaSandhya;
    DayNight<PeriodEntry> doGhati;
  } muhurtas;
  struct Inauspicious {
    Window rahuKalam, gulikaKalam, yamaganda;
    std::vector<DurMuhurtaWindow> durMuhurta;
    std::vector<Window> varjyam;
    std::optional<Bhadra> bhadra;
    GandaMula gandaMula;
    bool panchaka = false;
    PanchakaInfo panchakaInfo;
    std::vector<Window> panchakaRahita;
  } inauspicious;
  struct Periods {
    DayNight<PeriodEntry> choghadiya, gowri;
    DayNight<HoraEntry> hora;
  } periods;
  std::vector<SpecialYoga> specialYogas;
  AnandadiYoga anandadiYoga;
  std::vector<FestivalEntry> festivals;
  std::optional<EclipseEvent> eclipse;
  std::optional<ChandraBalam> chandraBalam;
  std::optional<Tarabala> tarabala;
};

// The Hindu day whose sunrise falls on the local date of `date` (offset from
// options.timezone); null when that local date has no sunrise or the day no sunset.
std::optional<DailyPanchang> getDailyPanchang(Instant date, const GeoLocation& location,
                                              const PanchangOptions& options);

// Minutes east of UTC in force in `zone` at `t` (a listed zone name).
int observerOffsetMinutes(Instant t, std::string_view zone);
// The instant whose wall clock in `zone` reads 12:00:00 on `date` (YYYY-MM-DD).
std::optional<Instant> panchangCivilNoon(std::string_view date, std::string_view zone);
// Every local clock text of the record re-derived from its instant with the zone's offset at
// that instant, so the texts stay right across a daylight-saving change within the day.
void localizePanchangClock(DailyPanchang& record, std::string_view zone);
// The daily almanac of the Hindu day of `noon` with a named zone (or a numeric offset).
std::optional<DailyPanchang> getDailyPanchangInZone(Instant noon, const GeoLocation& location,
                                                    const PanchangOptions& options);

struct DailyCalendar {
  Instant date = 0;
  TithiInfo tithi;
  VaraInfo vara;
  ChandraMasa chandramasa;
  Samvat samvat;
  std::vector<FestivalEntry> festivals;
};
// The calendar fields of the same computation, without windows and end times of the limbs.
std::optional<DailyCalendar> getDailyCalendar(Instant date, const GeoLocation& location,
                                              const PanchangOptions& options);

}  // namespace kirav::engine
