/*
 * Assembles the panchang of a local date or of a single instant. For a date, computeDayCore reads
 * the sky at sunrise and fills the calendar fields; getDailyCalendar copies a few of them, while
 * getDailyPanchang goes on to windows, periods, limb lists and finally clock texts.
 * getInstantPanchang works on the given moment instead and takes the weekday from the latest
 * sunrise. Each request owns one Sky, whose cache serves its Moon and Sun lookups and which must
 * outlive the functions it hands out. A day without the needed sunrise or sunset yields nullopt.
 */
#include "kirav/engine/panchang.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "kirav/engine/ephemeris-cache.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/rise-set.hpp"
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
  // The reference stays valid while more texts are added, because inserting into a std::map does
  // not move its entries.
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
      // Open starts and ends have no instant to format, so their texts stay unset.
      if (e.startTime) e.startTimeLocal = of(*e.startTime);
      if (e.element.endTime) e.endTimeLocal = of(*e.element.endTime);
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

// Wraps a limb without start or end times, for requests that do not ask for end times.
template <class R>
ElementEntry<R> singleEntry(R record) {
  return ElementEntry<R>{std::move(record), std::nullopt, true, std::nullopt, std::nullopt};
}

}  // namespace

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
  // Returns a lookup that refers to the list, which must outlive it; the lists passed below belong
  // to the locale table.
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
  // The weekday is worked out afresh for each instant asked about, since it can differ from the
  // weekday at this day's sunrise.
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
    // limb is copied because it is a parameter of the outer lambda and gone once that returns; sky
    // is shared so that lookups reuse the cache.
    return [&sky, limb](Instant t) { return limbIndex(limb, sky.cache.getMoon(t), sky.cache.getSun(t)); };
  };
  const AngleSpec tithiSpec = angleSpec(Limb::Tithi, fns), nakSpec = angleSpec(Limb::Nakshatra, fns);
  // Tithis and nakshatras are listed even without computeEndTimes, because the special yogas
  // depend on every pair that overlaps during the day.
  auto tithis = elementsBetweenSunrises<TithiInfo>(
      rise, next, core->tithi, indexOf(Limb::Tithi),
      [&](Instant t) { return tithiAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 36, 3, &tithiSpec);
  auto nakshatras = elementsBetweenSunrises<NakshatraInfo>(
      rise, next, core->nakshatra, indexOf(Limb::Nakshatra),
      [&](Instant t) { return nakshatraAt(sky.cache.getMoon(t), lang); }, 36, 3, &nakSpec);
  d.specialYogas = pairedSpecialYogas(vara, tithis, nakshatras, d.sun.nakshatra.index, specialYogaNameOf(names));
  if (options.computeEndTimes) {
    const AngleSpec yogaSpec = angleSpec(Limb::Yoga, fns), karanaSpec = angleSpec(Limb::Karana, fns);
    // The lists may be moved from here on, as the special yogas have already read them.
    d.tithis = std::move(tithis);
    d.nakshatras = std::move(nakshatras);
    d.yogas = elementsBetweenSunrises<YogaInfo>(
        rise, next, core->yoga, indexOf(Limb::Yoga),
        [&](Instant t) { return yogaAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 36, 3, &yogaSpec);
    // A karana lasts about half a tithi, so it takes 18 where the other limbs take 36.
    d.karanas = elementsBetweenSunrises<KaranaInfo>(
        rise, next, core->karana, indexOf(Limb::Karana),
        [&](Instant t) { return karanaAt(sky.cache.getMoon(t), sky.cache.getSun(t), lang); }, 18, 5, &karanaSpec);
  } else {
    // Without end times each list holds just the limb at sunrise, although specialYogas still
    // reflects the whole day.
    d.tithis = {singleEntry(core->tithi)};
    d.nakshatras = {singleEntry(core->nakshatra)};
    d.yogas = {singleEntry(core->yoga)};
    d.karanas = {singleEntry(core->karana)};
  }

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
  if (m.abhijit) local.fill(*m.abhijit);
  for (Window* w : {&m.brahma, &m.vijaya, &m.godhuli, &m.nishita, &m.madhyahna, &m.pratahSandhya, &m.sayahnaSandhya,
                    &in.rahuKalam, &in.gulikaKalam, &in.yamaganda})
    local.fill(*w);
  for (auto& w : m.amritKala) local.fill(w);
  for (auto& w : in.durMuhurta) local.fill(w);
  for (auto& w : in.varjyam) local.fill(w);
  for (auto& w : in.panchakaRahita) local.fill(w);
  if (in.bhadra) {
    // The cast treats the bhadra record as a plain Window for its own two texts; its vasa parts
    // are filled one by one.
    local.fill(static_cast<Window&>(*in.bhadra));
    for (auto& s : in.bhadra->vasa) local.fill(s);
  }
  local.fill(m.doGhati);
  local.fill(d.periods.choghadiya);
  local.fill(d.periods.hora);
  local.fill(d.periods.gowri);
  // The day is moved out, so d, m and in must not be read after this.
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
