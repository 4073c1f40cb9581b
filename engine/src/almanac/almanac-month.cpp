/*
 * Builds two views from the daily almanac: a month grid with one cell per civil date, and a
 * festival list for a month or a year. Both check their input, pass the options through
 * gridOptions and ask getDailyPanchang once per date at local noon. The grid condenses each result
 * in monthDayOf and adds the Moon's quarters, computed once for the month. The list carries the
 * previous sunrise tithi and the latest Ekadashi entry from day to day, so its dates must be
 * walked in order.
 */
#include "kirav/engine/almanac-month.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/festival-rules.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

struct RegionName {
  std::string_view id, en, hi;
};
// Every id of FESTIVAL_REGIONS, in the same order.
constexpr RegionName kRegionNames[] = {
    {"all", "All regions", "सभी क्षेत्र"},
    {"maharashtra", "Maharashtra", "महाराष्ट्र"},
    {"goa", "Goa", "गोवा"},
    {"rajasthan", "Rajasthan", "राजस्थान"},
    {"karnataka", "Karnataka", "कर्नाटक"},
    {"telangana", "Telangana", "तेलंगाना"},
    {"uttar-pradesh", "Uttar Pradesh", "उत्तर प्रदेश"},
    {"bihar", "Bihar", "बिहार"},
    {"haryana", "Haryana", "हरियाणा"},
    {"madhya-pradesh", "Madhya Pradesh", "मध्य प्रदेश"},
    {"gujarat", "Gujarat", "गुजरात"},
    {"punjab", "Punjab", "पंजाब"},
    {"jharkhand", "Jharkhand", "झारखंड"},
    {"west-bengal", "West Bengal", "पश्चिम बंगाल"},
    {"nepal", "Nepal", "नेपाल"},
    {"himachal-pradesh", "Himachal Pradesh", "हिमाचल प्रदेश"},
    {"andhra-pradesh", "Andhra Pradesh", "आंध्र प्रदेश"},
    {"tamil-nadu", "Tamil Nadu", "तमिलनाडु"},
    {"assam", "Assam", "असम"},
    {"odisha", "Odisha", "ओडिशा"},
    {"uttarakhand", "Uttarakhand", "उत्तराखंड"},
    {"kerala", "Kerala", "केरल"},
};

constexpr std::size_t kMaxRegionChars = 40;

std::string isoDate(Instant dateMs) { return toIsoString(dateMs).substr(0, 10); }

std::string languageOf(const PanchangOptions& o) { return o.language == "hi" ? "hi" : "en"; }

std::string festivalName(std::string_view key, std::string_view language) {
  if (auto t = festivalText(key, language)) return *t;
  return std::string(key);
}

// Runs before anything else touches the values: daysInMonth indexes its table with month - 1, and
// utcInstant does not normalise its fields.
void checkMonth(int year, int month) {
  if (year < 1900 || year > 2100) {
    throw std::range_error("year must be integer in [1900, 2100], got " + std::to_string(year));
  }
  if (month < 1 || month > 12) throw std::range_error("month must be integer in [1, 12], got " + std::to_string(month));
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Local noon of a civil date names the Hindu day that begins at its sunrise.
Instant probeOf(Instant dateMs, const Timezone& zone) { return wallTimeToUtc(dateMs + 12 * kHourMs, zone).utcMs; }

// Replaces the caller's sections with the ones the grid and list ask for, forces end times on and
// clears the birth details. The region is normalised here once, so later code can use
// options.region as a known id.
PanchangOptions gridOptions(const PanchangOptions& given) {
  PanchangOptions o = given;
  o.region = festivalRegionOrDefault(given.region);
  o.computeEndTimes = true;
  o.sections = std::vector<std::string>{"festivals", "eclipse", "moonTimes"};
  o.janmaRashi.reset();
  o.janmaNakshatra.reset();
  return o;
}

void addOnce(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

const char* quarterEvent(std::string_view phase) {
  if (phase == "new") return "new_moon";
  if (phase == "first_quarter") return "first_quarter";
  if (phase == "full") return "full_moon";
  return "last_quarter";
}

// Condenses one daily almanac into a grid cell. d.tithis must not be empty, because its first
// entry, the tithi at sunrise, decides the Moon's look and the three day flags.
MonthDay monthDayOf(Instant dateMs, const DailyPanchang& d, const PanchangOptions& options,
                    const std::vector<LunarQuarterEntry>& quarters) {
  MonthDay day;
  day.date = isoDate(dateMs);
  day.dateMs = dateMs;
  day.available = true;
  day.sunrise = d.sun.rise;
  day.sunriseLocal = d.sun.riseLocal;
  day.vara = d.vara;
  const int offset = d.offsetMinutes;
  for (const auto& e : d.tithis) {
    MonthTithi t;
    t.index = e.element.index;
    t.name = e.element.name;
    t.paksha = e.element.paksha;
    t.startTime = e.startTime;
    t.endTime = e.trueEndTime ? e.trueEndTime : e.element.endTime;
    if (t.endTime) {
      t.endTimeLocal = formatInZone(*t.endTime, offset);
      t.endsNextDay = localDayOffset(*t.endTime, d.sun.rise, offset) > 0;
    }
    day.tithis.push_back(std::move(t));
  }
  if (!d.nakshatras.empty()) {
    const auto& n = d.nakshatras.front();
    day.nakshatra = n.element;
    if (n.trueEndTime) day.nakshatra.endTime = n.trueEndTime;
    if (day.nakshatra.endTime) day.nakshatraEndLocal = formatInZone(*day.nakshatra.endTime, offset);
  }
  const TithiInfo& first = d.tithis.front().element;
  day.moon.waxing = first.index < 15;
  // A tithi is 12 degrees of elongation, so index plus the fraction done gives the angle between
  // Moon and Sun. Index 7 at 50 percent is 12 * 7.5 = 90 degrees, cosine 0, hence 50 percent lit;
  // index 14 at 50 percent is 174 degrees and rounds to 100.
  const double phaseAngle = (12.0 * (first.index + first.completionPercentage / 100.0)) * kDegToRad;
  day.moon.illumination = runtime::mathRound(100.0 * (1.0 - std::cos(phaseAngle)) / 2.0);
  for (const auto& q : quarters) {
    // Half-open from sunrise to sunrise, so a quarter exactly at the next sunrise belongs to the
    // next day alone.
    if (q.time >= d.sun.rise && q.time < d.sun.nextRise) {
      day.moon.event = quarterEvent(q.phase);
      day.moon.eventTime = q.time;
      day.moon.eventTimeLocal = formatInZone(q.time, offset);
      break;
    }
  }
  day.chandramasa = d.chandramasa;
  day.festivals = d.festivals;
  // Indexes count from 0 through both halves: 14 and 29 close them, 10 and 25 are the eleventh of
  // each. A tithi that begins and ends between two sunrises sets no flag here.
  day.purnima = first.index == 14;
  day.amavasya = first.index == 29;
  day.ekadashi = first.index == 10 || first.index == 25;
  // The Sun's sign at this sunrise, carried as the solar month, is compared with its sign at the
  // next. A plain inequality also catches the wrap from 11 to 0.
  const int riseRashi = d.masa.index;
  const int nextRashi = rashiIndex(getSiderealSunLongitude(d.sun.nextRise, options.ayanamsa));
  if (nextRashi != riseRashi) {
    day.sankrantiRashi = nextRashi;
    day.sankrantiName = checkedAt(localeTable(languageOf(options)).masaNames, nextRashi);
  }
  day.eclipse = d.eclipse;
  return day;
}

}  // namespace

std::vector<FestivalRegionInfo> festivalRegionList(std::string_view language) {
  std::vector<FestivalRegionInfo> out;
  for (const RegionName& r : kRegionNames)
    out.push_back({std::string(r.id), std::string(language == "hi" ? r.hi : r.en)});
  return out;
}

// An unknown, empty or overlong region falls back to "all" instead of raising. Length is tested in
// bytes, before normalising.
std::string festivalRegionOrDefault(std::string_view region) {
  if (region.empty() || region.size() > kMaxRegionChars) return "all";
  const std::string normal = normaliseRegion(region);
  for (auto id : FESTIVAL_REGIONS)
    if (id == normal) return normal;
  return "all";
}

// Shifts both instants onto the local clock and subtracts their day numbers. With offset 330, a
// sunrise at 00:40Z is 06:10 local and an end at 19:00Z that day is 00:30 local, so the result is
// 1. Floor division keeps this right before 1970; an earlier local date gives a negative count.
int localDayOffset(Instant t, Instant reference, int offsetMinutes) {
  const int64_t shift = static_cast<int64_t>(offsetMinutes) * kMinuteMs;
  return static_cast<int>(floorDiv(t + shift, kDayMs) - floorDiv(reference + shift, kDayMs));
}

MonthGrid computeMonthGrid(int year, int month, const GeoLocation& location, const PanchangOptions& given) {
  checkMonth(year, month);
  validateLocation(location);
  const PanchangOptions options = gridOptions(given);
  MonthGrid grid;
  grid.year = year;
  grid.month = month;
  grid.location = location;
  grid.region = options.region;
  grid.masaSystem = options.masaSystem;
  if (options.timezone.isNamed()) grid.zone = options.timezone.name();
  const Instant first = utcInstant(year, month, 1);
  const int count = daysInMonth(year, month);
  grid.firstWeekday = utcFields(first).weekday;
  // The offset at local noon on the first stands for the month. After a clock change, cells still
  // format with their own day's offset.
  grid.offsetMinutes = resolveUtcOffset(options.timezone, probeOf(first, options.timezone));
  // Quarters from a day before the month to a day after, clamped to the supported years.
  const Instant lo = std::max(first - 2 * kDayMs, utcInstant(1900, 1, 1));
  // The spare days are needed because the last cell runs on to the sunrise after the month has
  // ended.
  const Instant hi = std::min(first + (count + 2) * kDayMs, utcInstant(2100, 12, 31) + kDayMs - 1);
  const auto quarters = computeMoonPhasesInRange(lo, hi);
  for (int k = 0; k < count; ++k) {
    const Instant dateMs = first + k * kDayMs;
    // Clamping matters at the edges of the supported years. At offset +840, noon on the first day
    // of 1900 is 22:00Z the day before; moved up to 00:00Z it is 14:00 local, still the same date.
    const auto d = getDailyPanchang(clampToSupportedRange(probeOf(dateMs, options.timezone)), location, options);
    // A date without an almanac still gets a cell, so cell k is day k + 1 throughout.
    if (!d) {
      MonthDay none;
      none.date = isoDate(dateMs);
      none.dateMs = dateMs;
      grid.days.push_back(std::move(none));
      continue;
    }
    // The year numbers come from the first date that has an almanac; the zero test covers
    // placeholders already in the list.
    if (grid.days.empty() || grid.vikramSamvat == 0) {
      grid.vikramSamvat = d->samvat.vikramSamvat;
      grid.shakaSamvat = d->samvat.shakaSamvat;
    }
    addOnce(grid.amantaMonths, d->chandramasa.amantaName);
    addOnce(grid.purnimantaMonths, d->chandramasa.purnimantaName);
    grid.days.push_back(monthDayOf(dateMs, *d, options, quarters));
  }
  return grid;
}

namespace {

// The worship windows the rules give for a festival of the day.
std::vector<PujaWindow> pujaWindowsOf(std::string_view key, std::string_view type, const DailyPanchang& d,
                                      std::string_view language, std::string_view ayanamsa) {
  // The branches exclude each other, so a festival gets one window or none.
  std::vector<PujaWindow> out;
  const auto add = [&](const char* windowKey, Instant start, Instant end) {
    PujaWindow w;
    w.key = windowKey;
    w.name = festivalName(windowKey, language);
    w.start = start;
    w.end = end;
    w.startLocal = formatInZone(start, d.offsetMinutes);
    w.endLocal = formatInZone(end, d.offsetMinutes);
    w.endsNextDay = localDayOffset(end, d.sun.rise, d.offsetMinutes) > 0;
    out.push_back(std::move(w));
  };
  const Instant rise = d.sun.rise, set = d.sun.set, next = d.sun.nextRise;
  // The first fifth of the night: 18:00 to 06:00 is 12 hours, a fifth is 2 h 24 min, so it ends at
  // 20:24.
  const Instant pradoshaEnd = set + (next - set) / 5;
  if (key == "diwali") {
    // Lakshmi Puja: the pradosha of the Amavasya evening while a fixed sign rises, Vrishabha
    // (the evening's fixed lagna); the whole pradosha where the two do not meet.
    Instant start = set, end = pradoshaEnd;
    for (const LagnaSpan& l : computeLagnaTable(rise, next, d.location, ayanamsa))
      if (l.rashi == 1 && l.start < pradoshaEnd && l.end > set) {
        // Keeps the overlap: a sign rising from 19:10 to 21:05 within a pradosha of 18:00 to 20:24
        // gives 19:10 to 20:24.
        start = std::max(set, l.start);
        end = std::min(pradoshaEnd, l.end);
        break;
      }
    add("lakshmi_puja", start, end);
  } else if (key == "krishna_janmashtami" || key == "maha_shivaratri" || key == "masik_shivaratri" ||
             key == "kali_puja") {
    add("nishita_puja", d.muhurtas.nishita.start, d.muhurtas.nishita.end);
  } else if (key == "ganesh_chaturthi" || key == "vinayaka_chaturthi") {
    const Instant dayLength = set - rise;
    // The middle fifth of daylight: 06:00 to 18:00 gives 10:48 to 13:12.
    add("madhyahna_puja", rise + 2 * dayLength / 5, rise + 3 * dayLength / 5);
  } else if (type == "pradosha" || key == "dhanteras") {
    add("pradosha_puja", set, pradoshaEnd);
  } else if ((key == "karva_chauth" || key == "sankashti_chaturthi") && d.moon.rise) {
    add("moonrise", *d.moon.rise, *d.moon.rise);
  }
  return out;
}

bool isEkadashiType(std::string_view type) {
  return type == "ekadashi" || type == "smarta_ekadashi" || type == "vaishnava_ekadashi";
}

FestivalList festivalListOf(Instant firstDate, int count, const GeoLocation& location, const PanchangOptions& given) {
  PanchangOptions options = gridOptions(given);
  const std::string lang = languageOf(options);
  FestivalList list;
  list.region = options.region;
  list.from = isoDate(firstDate);
  list.to = isoDate(firstDate + (count - 1) * kDayMs);
  // The list position of the latest Ekadashi entry, so that its Vaishnava fast (the same day
  // or the next) joins it and each Ekadashi appears once.
  std::optional<std::size_t> lastEkadashi;
  // Matches no tithi, so a landmark holding at the first sunrise of the list is entered.
  int previousSunriseTithi = -1;
  for (int k = 0; k < count; ++k) {
    const Instant dateMs = firstDate + k * kDayMs;
    const auto d = getDailyPanchang(clampToSupportedRange(probeOf(dateMs, options.timezone)), location, options);
    if (!d) continue;
    const std::string date = isoDate(dateMs);
    const auto push = [&](FestivalEntry f) {
      FestivalListEntry e;
      e.date = date;
      e.dateMs = dateMs;
      // Reads f, so it has to come before f is moved into the entry.
      e.pujaWindows = pujaWindowsOf(f.key, f.type, *d, lang, options.ayanamsa);
      e.festival = std::move(f);
      list.entries.push_back(std::move(e));
    };
    // A Purnima or Amavasya is listed on the first day it holds at sunrise, or on the day it
    // begins and ends between two sunrises (kshaya).
    const int sunriseTithi = d->tithis.front().element.index;
    std::optional<int> landmark;
    for (int t : {14, 29}) {
      const bool first = sunriseTithi == t && previousSunriseTithi != t;
      bool kshaya = false;
      // Inner entries alone count as kshaya: the first holds at sunrise and the last may reach the
      // next one. In 13, 14, 15 the 14 counts; in 13, 14 it does not.
      for (std::size_t i = 1; i + 1 < d->tithis.size(); ++i) kshaya = kshaya || d->tithis[i].element.index == t;
      if (first || kshaya) landmark = t;
    }
    previousSunriseTithi = sunriseTithi;
    if (landmark) {
      const std::string key = *landmark == 14 ? "purnima" : "amavasya";
      auto it = localeTable(lang).misc.find(key);
      FestivalEntry f{key, it == localeTable(lang).misc.end() ? key : it->second, key, d->chandramasa.amantaName};
      push(std::move(f));
    }
    const FestivalEntry *smarta = nullptr, *vaishnava = nullptr;
    for (const FestivalEntry& f : d->festivals) {
      if (f.type == "smarta_ekadashi") smarta = &f;
      if (f.type == "vaishnava_ekadashi") vaishnava = &f;
      if (!isEkadashiType(f.type)) push(f);
    }
    const auto ekadashiEntry = [&](const FestivalEntry& f) {
      FestivalEntry e{"ekadashi", f.description.value_or(f.name), "ekadashi", std::nullopt};
      auto misc = localeTable(lang).misc.find("ekadashi");
      if (misc != localeTable(lang).misc.end()) e.description = misc->second;
      push(std::move(e));
      // An index and not a pointer, since later insertions can move the entries.
      lastEkadashi = list.entries.size() - 1;
    };
    if (smarta) {
      ekadashiEntry(*smarta);
      list.entries.back().smartaDate = date;
    }
    if (vaishnava) {
      // Joins only an entry opened by a Smarta fast at most two days back. A Vaishnava fast on the
      // same date adds nothing; on the next date it fills vaishnavaDate.
      const bool joins = lastEkadashi && list.entries[*lastEkadashi].smartaDate &&
                         dateMs - list.entries[*lastEkadashi].dateMs <= 2 * kDayMs;
      if (joins) {
        FestivalListEntry& e = list.entries[*lastEkadashi];
        if (e.date != date && !e.vaishnavaDate) e.vaishnavaDate = date;
      } else {
        // The Smarta fast fell before the list began.
        ekadashiEntry(*vaishnava);
        list.entries.back().vaishnavaDate = date;
      }
    }
  }
  // The Smarta and Vaishnava dates are shown only when they differ.
  for (FestivalListEntry& e : list.entries)
    if (!e.smartaDate || !e.vaishnavaDate) e.smartaDate.reset(), e.vaishnavaDate.reset();
  return list;
}

}  // namespace

FestivalList computeFestivalListForMonth(int year, int month, const GeoLocation& location,
                                         const PanchangOptions& options) {
  checkMonth(year, month);
  validateLocation(location);
  return festivalListOf(utcInstant(year, month, 1), daysInMonth(year, month), location, options);
}

// One walk over the year lets an Ekadashi pair that straddles a month end join in one entry, where
// the month lists show it once in each month. checkMonth gets month 1 just to test the year.
FestivalList computeFestivalListForYear(int year, const GeoLocation& location, const PanchangOptions& options) {
  checkMonth(year, 1);
  validateLocation(location);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return festivalListOf(utcInstant(year, 1, 1), leap ? 366 : 365, location, options);
}

}  // namespace kirav::engine
