#include "kirav/engine/panchang.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "kirav/engine/almanac-json.hpp"
#include "kirav/engine/ascendant.hpp"
#include "kirav/engine/ephemeris-cache.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

// No list at all means every section, whereas a list that is present but empty means none.
bool wants(const PanchangOptions& o, std::string_view section) {
  if (!o.sections) return true;
  return std::find(o.sections->begin(), o.sections->end(), section) != o.sections->end();
}

// Any language other than hi falls back to en.
std::string languageOf(const PanchangOptions& o) { return o.language == "hi" ? "hi" : "en"; }

// Everything one request evaluates goes through one cache.
struct Sky {
  Sky(const std::string& ayanamsa, CacheCounts* counts) : cache(ayanamsa), counts(counts) {}
  // Adding the totals in the destructor covers early returns and exceptions too. The target is
  // added to, not overwritten, so one CacheCounts can sum several requests; it must outlive this
  // object.
  ~Sky() {
    if (counts) {
      counts->hits += cache.hits();
      counts->misses += cache.misses();
    }
  }
  // The functions handed out below capture this, so a copy would leave them tied to the cache of
  // the first object.
  Sky(const Sky&) = delete;
  Sky& operator=(const Sky&) = delete;
  EphemerisCache cache;
  CacheCounts* counts;
  SkyFunctions functions() {
    return {[this](Instant t) { return cache.getMoon(t); }, [this](Instant t) { return cache.getSun(t); }};
  }
  LongitudeFunctions tropical() {
    return {[this](Instant t) { return cache.getTropicalMoon(t); },
            [this](Instant t) { return cache.getTropicalSun(t); }};
  }
};

// Holds the table by reference, so the table must outlive the returned function. A key without a
// translation is shown as it is.
NameOf specialYogaNameOf(const LocaleTable& names) {
  return [&names](std::string_view key) {
    auto it = names.specialYogaNames.find(key);
    return it == names.specialYogaNames.end() ? std::string(key) : it->second;
  };
}

// Each type once, in order of first appearance, over every overlapping tithi and nakshatra.
template <class A, class B>
std::vector<SpecialYoga> pairedSpecialYogas(int vara, const std::vector<ElementEntry<A>>& tithis,
                                            const std::vector<ElementEntry<B>>& nakshatras, int sunNakshatra,
                                            const NameOf& nameOf) {
  // A missing start or end counts as open on that side. The comparisons are strict, so a tithi
  // that ends at the very instant a nakshatra begins is not paired with it.
  const auto overlaps = [](const auto& a, const auto& b) {
    const bool aStartsBeforeBEnds = !a.startTime || !b.element.endTime || *a.startTime < *b.element.endTime;
    const bool bStartsBeforeAEnds = !b.startTime || !a.element.endTime || *b.startTime < *a.element.endTime;
    return aStartsBeforeBEnds && bStartsBeforeAEnds;
  };
  std::vector<SpecialYoga> out;
  for (const auto& t : tithis)
    for (const auto& n : nakshatras) {
      if (!overlaps(t, n)) continue;
      // Weekday and Sun nakshatra stay those of the day for every pair; the tithi and nakshatra
      // alone vary.
      for (SpecialYoga& y : specialYogasAt(vara, t.element.index, n.element.index, sunNakshatra, nameOf))
        if (std::none_of(out.begin(), out.end(), [&](const SpecialYoga& o) { return o.type == y.type; }))
          out.push_back(std::move(y));
    }
  return out;
}

// Local clock text of each distinct instant, formatted once per request.
class LocalTexts {
 public:
  explicit LocalTexts(int offset) : offset_(offset) {}
  const std::string& of(Instant t) {
    auto it = texts_.find(t);
    if (it == texts_.end()) it = texts_.emplace(t, formatInZone(t, offset_)).first;
    return it->second;
  }
  void fill(Window& w) {
    w.startLocal = of(w.start);
    w.endLocal = of(w.end);
  }
  template <class T>
  void fill(DayNight<T>& dn) {
    for (auto& e : dn.day) fill(e);
    for (auto& e : dn.night) fill(e);
  }
  template <class R>
  void fill(std::vector<ElementEntry<R>>& list) {
    for (auto& e : list) {
      if (e.startTime) e.startTimeLocal = of(*e.startTime);
      if (e.element.endTime) e.endTimeLocal = of(*e.element.endTime);
      if (e.trueEndTime) e.trueEndTimeLocal = of(*e.trueEndTime);
    }
  }

 private:
  int offset_;
  std::map<Instant, std::string> texts_;
};

// Sunrise, sunset and next sunrise of the local date, or nullopt (no sunrise that day, or a
// polar day or night).
struct DayBounds {
  Instant dayStart, sunrise, sunset, nextSunrise;
};
std::optional<DayBounds> dayBounds(Instant dayStart, const GeoLocation& location) {
  try {
    // Each search starts from the result before it, which keeps the events in order: sunrise, the
    // sunset after it, then the sunrise after that.
    const Instant sunrise = getSunrise(dayStart, location);
    // The search can run on into a later date, and a sunrise found there does not belong to this
    // day.
    if (sunrise >= dayStart + kDayMs) return std::nullopt;
    const Instant sunset = getSunset(sunrise, location);
    const Instant nextSunrise = getSunrise(sunset, location);
    return DayBounds{dayStart, sunrise, sunset, nextSunrise};
  } catch (const PanchangError& e) {
    if (e.code() == PanchangErrorCode::NoSunrise || e.code() == PanchangErrorCode::NoSunset) return std::nullopt;
    throw;
  }
}

// The checks in their order (date, place, zone) before the request's cache checks the
// ayanamsa.
void checkDayInputs(Instant date, const GeoLocation& location, const PanchangOptions& options) {
  validateDate(date);
  validateLocation(location);
  // The offset is dropped here; the call is made for its check of the zone, and computeDayCore
  // resolves the offset again.
  resolveUtcOffset(options.timezone, date);
}

// Everything up to the calendar fields, shared by the daily record and the calendar.
struct DayCore {
  DailyPanchang day;
  DayBounds bounds{};
  TithiInfo tithi;
  NakshatraInfo nakshatra;
  YogaInfo yoga;
  KaranaInfo karana;
};

// Limbs, months and era years are those of sunrise, not of the moment passed as date, which serves
// to pick the local day and its offset. Returns nullopt when dayBounds finds no usable day.
std::optional<DayCore> computeDayCore(Instant date, const GeoLocation& location, const PanchangOptions& options,
                                      Sky& sky, NewMoonCache& newMoons) {
  const int offset = resolveUtcOffset(options.timezone, date);
  const std::string lang = languageOf(options);
  const LocaleTable& names = localeTable(lang);

  const auto bounds = dayBounds(localDayStart(date, offset), location);
  if (!bounds) return std::nullopt;
  DayCore core;
  core.bounds = *bounds;
  DailyPanchang& d = core.day;
  d.date = date;
  d.location = location;
  d.offsetMinutes = offset;
  if (options.timezone.isNamed()) d.zone = options.timezone.name();

  const Instant rise = bounds->sunrise;
  // One pair of longitudes feeds all the limbs, so they describe the same instant.
  const double moon = sky.cache.getMoon(rise), sun = sky.cache.getSun(rise);
  d.ayanamsa = getAyanamsa(rise, options.ayanamsa);
  core.tithi = tithiAt(moon, sun, lang);
  core.nakshatra = nakshatraAt(moon, lang);
  core.yoga = yogaAt(moon, sun, lang);
  core.karana = karanaAt(moon, sun, lang);
  d.vara = varaInfo(utcFields(toWallClock(rise, offset)).weekday, lang);
  d.masa = {rashiIndex(sun), checkedAt(names.masaNames, rashiIndex(sun))};
  // The new-moon cache belongs to the caller and lives as long as the request.
  d.chandramasa = lunarMonthAt(
      sun, moon, names, options.masaSystem, rise, [&](Instant t) { return sky.cache.getSun(t); },
      [&](Instant t) { return newMoons.bounding(t); });
  d.samvat = computeSamvat(rise);
  d.sun.rise = rise;
  d.sun.set = bounds->sunset;
  d.sun.nextRise = bounds->nextSunrise;
  d.sun.dayDurationMinutes = runtime::mathRound(static_cast<double>(bounds->sunset - rise) / kMinuteMs);
  d.sun.nightDurationMinutes =
      runtime::mathRound(static_cast<double>(bounds->nextSunrise - bounds->sunset) / kMinuteMs);
  d.sun.siderealLongitude = sun;
  const NakshatraInfo sunNak = nakshatraInfo(sun, lang);
  d.sun.nakshatra = {sunNak.index, sunNak.name};
  d.moon.siderealLongitude = moon;
  d.moon.rashi = {rashiIndex(moon), checkedAt(names.masaNames, rashiIndex(moon))};

  // Moon times of the local date.
  const Instant dayEnd = bounds->dayStart + kDayMs;
  // The festival context below needs the moonrise, so it is computed for festivals even when
  // moonTimes was not asked for.
  if (wants(options, "moonTimes") || wants(options, "festivals")) {
    const auto mr = getMoonrise(bounds->dayStart, location);
    // A moonrise at or after the end of the local day belongs to the next date and is left out.
    if (mr && *mr < dayEnd) d.moon.rise = mr;
  }
  if (wants(options, "moonTimes")) {
    // With a moonrise the search starts there and the moonset may fall after midnight, so both
    // belong to one passage. Without one the moonset must fall within the date itself.
    const auto ms = getMoonset(d.moon.rise ? *d.moon.rise : bounds->dayStart, location);
    if (ms && (d.moon.rise || *ms < dayEnd)) d.moon.set = ms;
  }

  const SkyFunctions fns = sky.functions();
  d.inauspicious.panchaka = computePanchaka(moon);
  // Festivals need the bhadra window as well, so this must be done before the context is filled.
  if (wants(options, "lunarWindows") || wants(options, "festivals"))
    d.inauspicious.bhadra = bhadraWindow(rise, bounds->nextSunrise, fns, names);
  d.inauspicious.gandaMula = computeGandaMula(core.nakshatra.index, lang);
  d.anandadiYoga = computeAnandadiYoga(d.vara.index, core.nakshatra.index, lang);

  // The context copies what has been computed so far, so moonrise, bhadra and lunar month have to
  // be settled before this point.
  if (wants(options, "festivals")) {
    FestivalDayContext ctx;
    ctx.hasDayGeometry = true;
    ctx.sunrise = rise;
    ctx.sunset = bounds->sunset;
    ctx.nextSunrise = bounds->nextSunrise;
    ctx.location = location;
    ctx.offsetMinutes = offset;
    ctx.tithi = core.tithi;
    ctx.nakshatra = core.nakshatra;
    ctx.vara = d.vara.index;
    ctx.chandramasa = d.chandramasa;
    ctx.solarMasa = d.masa.index;
    ctx.moonrise = d.moon.rise;
    ctx.bhadra = d.inauspicious.bhadra;
    ctx.region = options.region;
    ctx.language = lang;
    ctx.sky = fns;
    d.festivals = festivalsForDay(ctx);
  }
  if (wants(options, "eclipse")) {
    const LongitudeFunctions tropical = sky.tropical();
    // The search covers sunrise to next sunrise, not the civil day, and reads tropical longitudes
    // through the request's cache.
    d.eclipse = getEclipseDuringDay(rise, bounds->nextSunrise, location, lang, &tropical);
    if (d.eclipse) {
      const bool solar = d.eclipse->kind == "solar";
      const std::string key = solar ? "surya_grahan" : "chandra_grahan";
      auto it = names.festivalNames.find(key);
      FestivalEntry entry{key,
                          it != names.festivalNames.end() ? it->second : (solar ? "Surya Grahan" : "Chandra Grahan"),
                          "eclipse", d.eclipse->description};
      // The eclipse goes to the front of the list. With eclipse requested and festivals not, it is
      // the sole entry.
      d.festivals.insert(d.festivals.begin(), std::move(entry));
    }
  }
  // Personal ratings need a birth sign or birth nakshatra and compare it with the Moon at sunrise.
  if (options.janmaRashi) d.chandraBalam = computeChandraBalam(*options.janmaRashi, d.moon.rashi.index, lang);
  if (options.janmaNakshatra) d.tarabala = computeTarabala(*options.janmaNakshatra, core.nakshatra.index, lang);
  return core;
}

template <class R>
ElementEntry<R> singleEntry(R record) {
  return ElementEntry<R>{std::move(record), std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// ---- The day's extra records: timed yogas, rising signs, grahas at sunrise ----

bool wantsExtra(const PanchangOptions& o, std::string_view section) {
  // The rising signs and the grahas are asked for by name, or come with every section.
  return !o.sections || std::find(o.sections->begin(), o.sections->end(), section) != o.sections->end();
}

const char* yogaQuality(std::string_view type) {
  return type == "jwalamukhi" || type == "aadal" || type == "vidaal" ? "inauspicious" : "auspicious";
}

std::string hindiOr(std::string_view language, const char* en, const char* hi) {
  return std::string(language == "hi" ? hi : en);
}

template <class A, class B>
std::vector<TimedYoga> specialYogaSpans(int vara, const std::vector<ElementEntry<A>>& tithis,
                                        const std::vector<ElementEntry<B>>& nakshatras, int sunNakshatra,
                                        const NameOf& nameOf, Instant rise, Instant next) {
  std::vector<TimedYoga> out;
  const auto endOf = [](const auto& e) { return e.trueEndTime ? e.trueEndTime : e.element.endTime; };
  for (const auto& t : tithis)
    for (const auto& n : nakshatras) {
      // The vara holds from sunrise to the next sunrise, so every span is cut to the day.
      Instant start = std::max({t.startTime.value_or(rise), n.startTime.value_or(rise), rise});
      Instant end = std::min({endOf(t).value_or(next), endOf(n).value_or(next), next});
      if (start >= end) continue;
      for (SpecialYoga& y : specialYogasAt(vara, t.element.index, n.element.index, sunNakshatra, nameOf)) {
        // Spans of one type that touch are one span.
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const TimedYoga& o) { return o.key == y.type && o.end && *o.end + 1 >= start; });
        if (same != out.end()) {
          same->end = std::max(*same->end, end);
          continue;
        }
        TimedYoga ty;
        ty.key = y.type;
        ty.kind = "special_yoga";
        ty.name = y.name;
        ty.quality = yogaQuality(y.type);
        ty.start = start;
        ty.end = end;
        out.push_back(std::move(ty));
      }
    }
  return out;
}

// When the Moon is at or past 300 degrees (Panchaka) during [rise, next]: the whole span.
std::optional<std::pair<Instant, Instant>> panchakaSpan(Instant rise, Instant next, const LongitudeAt& moon) {
  const IndexAt inPanchaka = [&moon](Instant t) { return moon(t) >= 300.0 ? 1 : 0; };
  // The Moon takes about four and a half days over the last 60 degrees.
  constexpr int64_t kSearchMs = 6 * kDayMs;
  Instant start = 0;
  if (inPanchaka(rise) == 1) {
    const auto onset = findPanchakaOnset(rise, moon);
    start = onset ? *onset : findElementStart(rise, 1, inPanchaka, 132, 30, 1000);
  } else {
    // Panchaka lasts days, so one that does not hold at either sunrise is not in the day.
    if (inPanchaka(next) == 0) return std::nullopt;
    start = findElementEnd(rise, next, 0, inPanchaka, 30, 1000);
  }
  const Instant end = findElementEnd(std::max(start, rise), std::max(start, rise) + kSearchMs, 1, inPanchaka, 30, 1000);
  return std::make_pair(start, end);
}

// The crossings of the sidereal ascendant into each sign from the crossing before `rise` to the
// one after `next`: stepped every 10 minutes, each crossing bisected to 50 ms.
std::vector<LagnaSpan> lagnaSpans(Instant rise, Instant next, const GeoLocation& location, std::string_view ayanamsa,
                                  const LocaleTable& names) {
  // One frame for the day: the ayanamsa and the obliquity move by a fraction of an arcsecond in
  // a day (a few milliseconds of a crossing), and the sidereal time comes from the day tables of
  // the rise and set scan rather than a nutation series per call.
  const double ayanamsaDeg = getAyanamsa(rise, ayanamsa);
  const double obliquityDeg = lagnaObliquity(julianCenturiesUT(rise));
  const auto signAt = [&](Instant t) {
    const int64_t day = floorDiv(t, kDayMs);
    const double gast = siderealTimeFromRecord(siderealDayRecord(day), day, static_cast<double>(t));
    const double ramc = normalizeDegrees(gast + location.longitude);
    return rashiIndex(normalizeDegrees(tropicalAscendant(ramc, obliquityDeg, location.latitude) - ayanamsaDeg));
  };
  constexpr int64_t kStepMs = 10 * kMinuteMs;
  constexpr int kMaxSteps = 400;  // 66 hours: past any sign's longest rising
  // The first instant of (lo, hi] at which `after` holds (false at lo, true at hi), to 50 ms.
  const auto firstWhere = [](Instant lo, Instant hi, const auto& after) {
    while (hi - lo > 50) {
      const Instant mid = lo + (hi - lo) / 2;
      (after(mid) ? hi : lo) = mid;
    }
    return hi;
  };
  // Back from sunrise to the crossing into the rising sign. A step may hold two crossings where
  // signs rise fast (high latitudes); the bisection still finds the one into `first`.
  Instant t = rise;
  const int first = signAt(rise);
  int steps = 0;
  while (signAt(t - kStepMs) == first && steps++ < kMaxSteps) t -= kStepMs;
  std::vector<Instant> crossings{firstWhere(t - kStepMs, t, [&](Instant x) { return signAt(x) == first; })};
  // Forward until a crossing falls after the next sunrise, going on from each crossing so that
  // a sign shorter than a step is not skipped.
  t = rise;
  int sign = first;
  steps = 0;
  while (crossings.back() <= next && steps++ < kMaxSteps) {
    if (signAt(t + kStepMs) != sign) {
      const Instant c = firstWhere(t, t + kStepMs, [&](Instant x) { return signAt(x) != sign; });
      crossings.push_back(c);
      t = c;
      sign = signAt(c);
      continue;
    }
    t += kStepMs;
  }
  std::vector<LagnaSpan> out;
  for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
    LagnaSpan l;
    l.rashi = signAt(crossings[i] + (crossings[i + 1] - crossings[i]) / 2);
    l.name = checkedAt(names.masaNames, l.rashi);
    l.start = crossings[i];
    l.end = crossings[i + 1];
    out.push_back(std::move(l));
  }
  return out;
}

struct GrahaName {
  const char* en;
  const char* hi;
};
constexpr GrahaName kGrahaNames[9] = {{"Sun", "सूर्य"},    {"Moon", "चंद्र"},   {"Mars", "मंगल"},
                                      {"Mercury", "बुध"}, {"Jupiter", "गुरु"}, {"Venus", "शुक्र"},
                                      {"Saturn", "शनि"}, {"Rahu", "राहु"},   {"Ketu", "केतु"}};

std::vector<PlanetAtSunrise> planetsAt(Instant t, std::string_view ayanamsa, std::string_view language) {
  const GrahaLongitudes g = siderealGrahaLongitudes(t, ayanamsa, NodeMode::Mean);
  const double longitudes[9] = {g.Sun, g.Moon, g.Mars, g.Mercury, g.Jupiter, g.Venus, g.Saturn, g.Rahu, g.Ketu};
  const std::optional<Planet> bodies[9] = {std::nullopt,    std::nullopt,    Planet::Mars,
                                           Planet::Mercury, Planet::Jupiter, Planet::Venus,
                                           Planet::Saturn,  std::nullopt,    std::nullopt};
  const LocaleTable& names = localeTable(language);
  std::vector<PlanetAtSunrise> out;
  for (int i = 0; i < 9; ++i) {
    PlanetAtSunrise p;
    p.planet = i;
    p.name = hindiOr(language, kGrahaNames[i].en, kGrahaNames[i].hi);
    p.siderealLongitude = longitudes[i];
    p.rashi = {rashiIndex(longitudes[i]), checkedAt(names.masaNames, rashiIndex(longitudes[i]))};
    p.degreeInRashi = degreeInRashi(longitudes[i]);
    const NakshatraInfo n = nakshatraInfo(longitudes[i], language);
    p.nakshatra = {n.index, n.name};
    p.pada = n.pada;
    // The mean nodes always move backwards.
    p.retrograde = bodies[i] ? isRetrograde(*bodies[i], t) : i >= 7;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

DishaShool dishaShoolOf(int varaIndex, std::string_view language) {
  // Monday and Saturday east, Tuesday and Wednesday north, Thursday south, Friday and Sunday west.
  static constexpr const char* kDirections[7] = {"west", "east", "north", "north", "south", "west", "east"};
  if (varaIndex < 0 || varaIndex > 6) {
    throw std::range_error("varaIndex must be integer in [0, 6], got " + std::to_string(varaIndex));
  }
  const std::string_view d = kDirections[varaIndex];
  const char* en = d == "east" ? "East" : d == "west" ? "West" : d == "north" ? "North" : "South";
  const char* hi = d == "east" ? "पूर्व" : d == "west" ? "पश्चिम" : d == "north" ? "उत्तर" : "दक्षिण";
  return {std::string(d), hindiOr(language, en, hi)};
}

std::vector<LagnaSpan> computeLagnaTable(Instant sunrise, Instant nextSunrise, const GeoLocation& location,
                                         std::string_view ayanamsa, std::string_view language) {
  return lagnaSpans(sunrise, nextSunrise, location, ayanamsa, localeTable(language));
}

FavourableOfDay favourableOfDay(int moonRashi, int moonNakshatra, std::string_view language) {
  const LocaleTable& names = localeTable(language);
  FavourableOfDay f;
  for (int janma = 0; janma < 12; ++janma)
    if (computeChandraBalam(janma, moonRashi, language).quality == "strong")
      f.rashis.push_back({janma, checkedAt(names.masaNames, janma)});
  for (int janma = 0; janma < 27; ++janma)
    if (computeTarabala(janma, moonNakshatra, language).quality == "auspicious")
      f.nakshatras.push_back({janma, checkedAt(names.nakshatraNames, janma)});
  return f;
}

namespace {}  // namespace

std::optional<DailyPanchang> getDailyPanchang(Instant date, const GeoLocation& location,
                                              const PanchangOptions& options) {
  checkDayInputs(date, location, options);
  Sky sky(options.ayanamsa, options.cacheCounts);
  NewMoonCache newMoons;
  auto core = computeDayCore(date, location, options, sky, newMoons);
  if (!core) return std::nullopt;
  DailyPanchang& d = core->day;
  const std::string lang = languageOf(options);
  const LocaleTable& names = localeTable(lang);
  const DayBounds& b = core->bounds;
  const Instant rise = b.sunrise, set = b.sunset, next = b.nextSunrise;
  const int vara = d.vara.index;
  const SkyFunctions fns = sky.functions();
  const LongitudeAt moonFn = fns.moon;

  // Windows and periods of the day.
  const auto qualityNameOf = [&names](std::string_view q) {
    auto it = names.qualityNames.find(q);
    return it == names.qualityNames.end() ? std::string(q) : it->second;
  };
  const auto listName = [](const NameList& list) { return [&list](int i) { return checkedAt(list, i); }; };
  auto& m = d.muhurtas;
  m.abhijit = computeAbhijitMuhurta(rise, set, vara);
  m.brahma = brahmaMuhurtaWithNight(rise, set, next);
  m.vijaya = computeVijayaMuhurta(rise, set);
  m.godhuli = computeGodhuliMuhurta(set);
  m.nishita = computeNishitaMuhurta(set, next);
  m.amritKala = computeAmritKalaWindows(rise, next, moonFn);
  m.madhyahna = computeMadhyahna(rise, set);
  m.pratahSandhya = computePratahSandhya(rise, set, next);
  m.sayahnaSandhya = computeSayahnaSandhya(set, next);
  m.doGhati = computeDoGhati(rise, set, next, listName(names.doGhatiNames), qualityNameOf);
  auto& in = d.inauspicious;
  in.rahuKalam = computeRahuKalam(rise, set, vara);
  in.gulikaKalam = computeGulikaKalam(rise, set, vara);
  in.yamaganda = computeYamaganda(rise, set, vara);
  in.durMuhurta = durMuhurtaWindows(rise, set, next, vara);
  const int offset = d.offsetMinutes;
  in.panchakaInfo = panchakaInfo(
      rise, d.moon.siderealLongitude, moonFn, [&](Instant t) { return varaAt(t, location, offset); }, names);
  if (wants(options, "lunarWindows")) {
    in.varjyam = computeVarjyamWindows(rise, next, moonFn);
    in.panchakaRahita = computePanchakaRahita(rise, next, moonFn);
  }
  d.periods.choghadiya = choghadiyaPeriods(rise, set, next, vara, listName(names.choghadiyaNames), qualityNameOf);
  d.periods.hora = horaPeriods(rise, set, next, vara, listName(names.grahaNames));
  d.periods.gowri = computeGowriPanchangam(rise, set, next, vara, listName(names.gowriNames), qualityNameOf);

  // Limb lists.
  const auto indexOf = [&](Limb limb) {
    return [&sky, limb](Instant t) { return limbIndex(limb, sky.cache.getMoon(t), sky.cache.getSun(t)); };
  };
  const AngleSpec tithiSpec = angleSpec(Limb::Tithi, fns), nakSpec = angleSpec(Limb::Nakshatra, fns);
  auto tithis = elementsBetweenSunrises<TithiInfo>(
      rise, next, core->tithi, indexOf(Limb::Tithi),
      [&](Instant t) { return tithiAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 36, 3, &tithiSpec);
  auto nakshatras = elementsBetweenSunrises<NakshatraInfo>(
      rise, next, core->nakshatra, indexOf(Limb::Nakshatra),
      [&](Instant t) { return nakshatraAt(sky.cache.getMoon(t), lang); }, 36, 3, &nakSpec);
  d.specialYogas = pairedSpecialYogas(vara, tithis, nakshatras, d.sun.nakshatra.index, specialYogaNameOf(names));
  if (options.computeEndTimes) {
    const AngleSpec yogaSpec = angleSpec(Limb::Yoga, fns), karanaSpec = angleSpec(Limb::Karana, fns);
    d.tithis = std::move(tithis);
    d.nakshatras = std::move(nakshatras);
    d.yogas = elementsBetweenSunrises<YogaInfo>(
        rise, next, core->yoga, indexOf(Limb::Yoga),
        [&](Instant t) { return yogaAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 36, 3, &yogaSpec);
    d.karanas = elementsBetweenSunrises<KaranaInfo>(
        rise, next, core->karana, indexOf(Limb::Karana),
        [&](Instant t) { return karanaAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 18, 5, &karanaSpec);
  } else {
    d.tithis = {singleEntry(core->tithi)};
    d.nakshatras = {singleEntry(core->nakshatra)};
    d.yogas = {singleEntry(core->yoga)};
    d.karanas = {singleEntry(core->karana)};
  }

  // The day's marks with their spans, the favourable signs and stars, the rising signs and
  // the grahas.
  d.dishaShool = dishaShoolOf(vara, lang);
  d.favourable = favourableOfDay(d.moon.rashi.index, core->nakshatra.index, lang);
  {
    const int sign = d.moon.rashi.index;
    const IndexAt moonSign = [&sky](Instant t) { return rashiIndex(sky.cache.getMoon(t)); };
    const AngleSpec signSpec{fns.moon, 30.0};
    d.favourable.until = findElementEnd(rise, rise + 60 * kHourMs, sign, moonSign, 15, 30'000, &signSpec);
  }
  const auto& tithiList = options.computeEndTimes ? d.tithis : tithis;
  const auto& nakList = options.computeEndTimes ? d.nakshatras : nakshatras;
  d.timedYogas =
      specialYogaSpans(vara, tithiList, nakList, d.sun.nakshatra.index, specialYogaNameOf(names), rise, next);
  if (const auto span = panchakaSpan(rise, next, moonFn)) {
    TimedYoga p;
    p.key = "panchaka";
    p.kind = "panchaka";
    p.name = in.panchakaInfo.active ? in.panchakaInfo.name : hindiOr(lang, "Panchaka", "पंचक");
    p.quality = "inauspicious";
    p.start = span->first;
    p.end = span->second;
    d.timedYogas.push_back(std::move(p));
  }
  if (in.bhadra) {
    TimedYoga b;
    b.key = "bhadra";
    b.kind = "bhadra";
    b.name = hindiOr(lang, "Bhadra", "भद्रा");
    b.quality = "inauspicious";
    b.start = in.bhadra->start;
    b.end = in.bhadra->end;
    d.timedYogas.push_back(std::move(b));
  }
  for (const auto& n : nakList) {
    const GandaMula g = computeGandaMula(n.element.index, lang);
    if (!g.active) continue;
    TimedYoga y;
    y.key = "ganda_mula";
    y.kind = "ganda_mula";
    y.name = hindiOr(lang, "Ganda Mula", "गंड मूल") + " (" + n.element.name + ")";
    y.quality = "inauspicious";
    y.start = n.startTime;
    y.end = n.trueEndTime ? n.trueEndTime : n.element.endTime;
    d.timedYogas.push_back(std::move(y));
  }
  if (wantsExtra(options, "lagnas")) d.lagnas = lagnaSpans(rise, next, location, options.ayanamsa, names);
  if (wantsExtra(options, "planets")) d.planets = planetsAt(rise, options.ayanamsa, lang);

  // Local clock texts.
  LocalTexts local(offset);
  d.sun.riseLocal = local.of(rise);
  d.sun.setLocal = local.of(set);
  d.sun.nextRiseLocal = local.of(next);
  if (d.moon.rise) d.moon.riseLocal = local.of(*d.moon.rise);
  if (d.moon.set) d.moon.setLocal = local.of(*d.moon.set);
  local.fill(d.tithis);
  local.fill(d.nakshatras);
  local.fill(d.yogas);
  local.fill(d.karanas);
  if (d.favourable.until) d.favourable.untilLocal = local.of(*d.favourable.until);
  for (auto& y : d.timedYogas) {
    if (y.start) y.startLocal = local.of(*y.start);
    if (y.end) y.endLocal = local.of(*y.end);
  }
  for (auto& l : d.lagnas) {
    l.startLocal = local.of(l.start);
    l.endLocal = local.of(l.end);
  }
  if (m.abhijit) local.fill(*m.abhijit);
  for (Window* w : {&m.brahma, &m.vijaya, &m.godhuli, &m.nishita, &m.madhyahna, &m.pratahSandhya, &m.sayahnaSandhya,
                    &in.rahuKalam, &in.gulikaKalam, &in.yamaganda})
    local.fill(*w);
  for (auto& w : m.amritKala) local.fill(w);
  for (auto& w : in.durMuhurta) local.fill(w);
  for (auto& w : in.varjyam) local.fill(w);
  for (auto& w : in.panchakaRahita) local.fill(w);
  if (in.bhadra) {
    local.fill(static_cast<Window&>(*in.bhadra));
    for (auto& s : in.bhadra->vasa) local.fill(s);
  }
  local.fill(m.doGhati);
  local.fill(d.periods.choghadiya);
  local.fill(d.periods.hora);
  local.fill(d.periods.gowri);
  return std::move(core->day);
}

// Shares computeDayCore with getDailyPanchang, so both give the same values for a date. It skips
// the windows, limb lists and clock texts, but the core still does the work of the sections that
// options ask for.
std::optional<DailyCalendar> getDailyCalendar(Instant date, const GeoLocation& location,
                                              const PanchangOptions& options) {
  checkDayInputs(date, location, options);
  Sky sky(options.ayanamsa, options.cacheCounts);
  NewMoonCache newMoons;
  auto core = computeDayCore(date, location, options, sky, newMoons);
  if (!core) return std::nullopt;
  return DailyCalendar{date, core->tithi, core->day.vara, core->day.chandramasa, core->day.samvat, core->day.festivals};
}

// Everything is read at t itself except the weekday, which comes from the latest sunrise. No time
// zone is used; local mean time takes its place.
std::optional<InstantPanchang> getInstantPanchang(Instant t, const GeoLocation& location,
                                                  const PanchangOptions& options) {
  validateDate(t);
  validateLocation(location);
  Sky sky(options.ayanamsa, options.cacheCounts);
  const std::string lang = languageOf(options);
  const LocaleTable& names = localeTable(lang);
  InstantPanchang p;
  p.timestamp = t;
  p.location = location;
  const double moon = sky.cache.getMoon(t), sun = sky.cache.getSun(t);
  p.ayanamsa = getAyanamsa(t, options.ayanamsa);
  p.tithi = tithiAt(moon, sun, lang);
  p.nakshatra = nakshatraAt(moon, lang);
  p.yoga = yogaAt(moon, sun, lang);
  p.karana = karanaAt(moon, sun, lang);

  const auto rise = latestSunriseAtOrBefore(t, location);
  // The weekday cannot be set without a preceding sunrise, so the whole result is given up.
  if (!rise) return std::nullopt;
  // The Earth turns one degree in four minutes, so longitude 77.2 gives 308.8, rounded to 309
  // minutes ahead of UTC.
  const int meanOffset = static_cast<int>(runtime::mathRound(4.0 * location.longitude));
  p.vara = varaInfo(utcFields(toWallClock(*rise, meanOffset)).weekday, lang);

  p.chandramasa = lunarMonthAt(
      sun, moon, names, options.masaSystem, t, [&](Instant x) { return sky.cache.getSun(x); },
      [](Instant x) { return boundingNewMoons(x); });
  p.samvat = computeSamvat(t);
  p.sunLongitude = sun;
  p.moonLongitude = moon;
  p.moonRashi = {rashiIndex(moon), checkedAt(names.masaNames, rashiIndex(moon))};
  const NakshatraInfo sunNak = nakshatraInfo(sun, lang);
  p.sunNakshatra = {sunNak.index, sunNak.name};

  const SkyFunctions fns = sky.functions();
  if (options.computeEndTimes) {
    // The index was read at t, which meets the condition of findElementEnd that it holds at the
    // start. The 15 halvings and the 30 s tolerance matter when the secant search gives no result.
    const auto end = [&](Limb limb, int index, double hours) {
      const AngleSpec limbAngle = angleSpec(limb, fns);
      return findElementEnd(
          t, t + static_cast<int64_t>(hours * kHourMs), index,
          [&](Instant x) { return limbIndex(limb, sky.cache.getMoon(x), sky.cache.getSun(x)); }, 15, 30'000,
          &limbAngle);
    };
    p.tithi.endTime = end(Limb::Tithi, p.tithi.index, 36);
    p.nakshatra.endTime = end(Limb::Nakshatra, p.nakshatra.index, 36);
    p.yoga.endTime = end(Limb::Yoga, p.yoga.index, 36);
    // Karanas are half as long as tithis, so half the range is enough to begin with.
    p.karana.endTime = end(Limb::Karana, p.karana.index, 18);
  }

  p.specialYogas =
      specialYogasAt(p.vara.index, p.tithi.index, p.nakshatra.index, p.sunNakshatra.index, specialYogaNameOf(names));
  // No sunrise, sunset, moonrise or bhadra is set, since no day was computed here. The limbs are
  // copied after their end times, so the context carries those too.
  FestivalDayContext ctx;
  ctx.location = location;
  ctx.offsetMinutes = meanOffset;
  ctx.tithi = p.tithi;
  ctx.nakshatra = p.nakshatra;
  ctx.vara = p.vara.index;
  ctx.chandramasa = p.chandramasa;
  ctx.solarMasa = rashiIndex(sun);
  // For this region the context also gets the following solar month, with sign 11 wrapping to 0.
  if (options.region == "nepal") ctx.varaMasa = (ctx.solarMasa + 1) % 12;
  ctx.region = options.region;
  ctx.language = lang;
  ctx.sky = fns;
  p.festivals = festivalsForDay(ctx);
  if (options.janmaRashi) p.chandraBalam = computeChandraBalam(*options.janmaRashi, p.moonRashi.index, lang);
  if (options.janmaNakshatra) p.tarabala = computeTarabala(*options.janmaNakshatra, p.nakshatra.index, lang);
  p.gandaMula = computeGandaMula(p.nakshatra.index, lang);
  p.anandadiYoga = computeAnandadiYoga(p.vara.index, p.nakshatra.index, lang);
  p.panchaka = computePanchaka(moon);
  // Later weekdays are found with the same mean offset as the weekday above, so the two agree.
  p.panchakaInfo = panchakaInfo(
      t, moon, fns.moon, [&](Instant x) { return varaAt(x, location, meanOffset); }, names);
  return p;
}

}  // namespace kirav::engine
