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

using json = nlohmann::ordered_json;

constexpr int64_t kHourMs = 3'600'000;

bool wants(const PanchangOptions& o, std::string_view section) {
  if (!o.sections) return true;
  return std::find(o.sections->begin(), o.sections->end(), section) != o.sections->end();
}

std::string languageOf(const PanchangOptions& o) { return o.language == "hi" ? "hi" : "en"; }

// Everything one request evaluates goes through one cache.
struct Sky {
  Sky(const std::string& ayanamsa, CacheCounts* counts) : cache(ayanamsa), counts(counts) {}
  ~Sky() {
    if (counts) {
      counts->hits += cache.hits();
      counts->misses += cache.misses();
    }
  }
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
  const auto overlaps = [](const auto& a, const auto& b) {
    const bool aStartsBeforeBEnds = !a.startTime || !b.element.endTime || *a.startTime < *b.element.endTime;
    const bool bStartsBeforeAEnds = !b.startTime || !a.element.endTime || *b.startTime < *a.element.endTime;
    return aStartsBeforeBEnds && bStartsBeforeAEnds;
  };
  std::vector<SpecialYoga> out;
  for (const auto& t : tithis)
    for (const auto& n : nakshatras) {
      if (!overlaps(t, n)) continue;
      for (SpecialYoga& y : specialYogasAt(vara, t.element.index, n.element.index, sunNakshatra, nameOf))
        if (std::none_of(out.begin(), out.end(), [&](const SpecialYoga& o) { return o.type == y.type; }))
          out.push_back(std::move(y));
    }
  return out;
}

// --- JSON ---

json instantOrNull(const std::optional<Instant>& t) { return t ? json(*t) : json(nullptr); }
json textOrNull(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

json locationJson(const GeoLocation& l) {
  json j;
  j["latitude"] = l.latitude;
  j["longitude"] = l.longitude;
  if (l.elevation) j["elevation"] = *l.elevation;
  return j;
}

json windowFields(const Window& w) {
  json j;
  j["start"] = w.start;
  j["end"] = w.end;
  if (w.startLocal) j["startLocal"] = *w.startLocal;
  if (w.endLocal) j["endLocal"] = *w.endLocal;
  return j;
}
json windowOrNull(const std::optional<Window>& w) { return w ? windowFields(*w) : json(nullptr); }
json windowList(const std::vector<Window>& ws) {
  json a = json::array();
  for (const auto& w : ws) a.push_back(windowFields(w));
  return a;
}

json periodJson(const PeriodEntry& p) {
  json j = windowFields(p);
  j["index"] = p.index;
  j["name"] = p.name;
  j["quality"] = p.quality;
  j["qualityName"] = p.qualityName;
  return j;
}
json horaJson(const HoraEntry& h) {
  json j = windowFields(h);
  j["planetIndex"] = h.planetIndex;
  j["planet"] = h.planet;
  return j;
}
template <class T, class F>
json dayNightJson(const DayNight<T>& dn, F f) {
  json j;
  j["day"] = json::array();
  j["night"] = json::array();
  for (const auto& e : dn.day) j["day"].push_back(f(e));
  for (const auto& e : dn.night) j["night"].push_back(f(e));
  return j;
}

json tithiJson(const TithiInfo& t, bool withEnd = true) {
  json j;
  j["index"] = t.index;
  j["name"] = t.name;
  j["paksha"] = t.paksha;
  j["number"] = t.number;
  j["completionPercentage"] = t.completionPercentage;
  if (withEnd) j["endTime"] = instantOrNull(t.endTime);
  return j;
}
json nakshatraJson(const NakshatraInfo& n, bool withEnd = true) {
  json j;
  j["index"] = n.index;
  j["name"] = n.name;
  j["pada"] = n.pada;
  j["degreesInNakshatra"] = n.degreesInNakshatra;
  j["completionPercentage"] = n.completionPercentage;
  if (withEnd) j["endTime"] = instantOrNull(n.endTime);
  return j;
}
json yogaJson(const YogaInfo& y, bool withEnd = true) {
  json j;
  j["index"] = y.index;
  j["name"] = y.name;
  j["completionPercentage"] = y.completionPercentage;
  if (withEnd) j["endTime"] = instantOrNull(y.endTime);
  return j;
}
json karanaJson(const KaranaInfo& k, bool withEnd = true) {
  json j;
  j["index"] = k.index;
  j["name"] = k.name;
  j["type"] = k.type;
  j["completionPercentage"] = k.completionPercentage;
  if (withEnd) j["endTime"] = instantOrNull(k.endTime);
  return j;
}
json varaJson(const VaraInfo& v) {
  json j;
  j["index"] = v.index;
  j["name"] = v.name;
  j["shortName"] = v.shortName;
  j["englishName"] = v.englishName;
  return j;
}
template <class R, class F>
json entriesJson(const std::vector<ElementEntry<R>>& list, F recordJson) {
  json a = json::array();
  for (const auto& e : list) {
    json j = recordJson(e.element, false);
    j["startTime"] = instantOrNull(e.startTime);
    j["endTime"] = instantOrNull(e.element.endTime);
    j["isActiveAtSunrise"] = e.isActiveAtSunrise;
    j["startTimeLocal"] = textOrNull(e.startTimeLocal);
    j["endTimeLocal"] = textOrNull(e.endTimeLocal);
    a.push_back(std::move(j));
  }
  return a;
}
json indexNameJson(const IndexName& v) {
  json j;
  j["index"] = v.index;
  j["name"] = v.name;
  return j;
}
json chandramasaJson(const ChandraMasa& m) {
  json j;
  j["index"] = m.index;
  j["name"] = m.name;
  j["isAdhika"] = m.isAdhika;
  j["system"] = m.system;
  j["amantaIndex"] = m.amantaIndex;
  j["amantaName"] = m.amantaName;
  j["purnimantaIndex"] = m.purnimantaIndex;
  j["purnimantaName"] = m.purnimantaName;
  return j;
}
json samvatJson(const Samvat& s) {
  json j;
  j["vikramSamvat"] = s.vikramSamvat;
  j["shakaSamvat"] = s.shakaSamvat;
  j["vikramSamvatsara"] = s.vikramSamvatsara;
  j["shakaSamvatsara"] = s.shakaSamvatsara;
  return j;
}
json gandaMulaJson(const GandaMula& g) {
  json j;
  j["active"] = g.active;
  if (g.active) {
    j["nakshatraName"] = g.nakshatraName;
    j["severity"] = g.severity;
  }
  return j;
}
json panchakaInfoJson(const PanchakaInfo& p) {
  json j;
  j["active"] = p.active;
  if (p.active) {
    j["type"] = p.type;
    j["name"] = p.name;
    j["isDosha"] = p.isDosha;
    j["onsetVara"] = p.onsetVara;
  }
  return j;
}
json specialYogasJson(const std::vector<SpecialYoga>& ys) {
  json a = json::array();
  for (const auto& y : ys) a.push_back(json{{"name", y.name}, {"type", y.type}});
  return a;
}
json anandadiJson(const AnandadiYoga& a) { return json{{"index", a.index}, {"name", a.name}, {"quality", a.quality}}; }
json festivalsJson(const std::vector<FestivalEntry>& fs) {
  json a = json::array();
  for (const auto& f : fs) {
    json j{{"key", f.key}, {"name", f.name}, {"type", f.type}};
    if (f.description) j["description"] = *f.description;
    a.push_back(std::move(j));
  }
  return a;
}
json chandraBalamJson(const std::optional<ChandraBalam>& c) {
  if (!c) return nullptr;
  return json{{"house", c->house}, {"quality", c->quality}, {"englishName", c->englishName}, {"name", c->name}};
}
json tarabalaJson(const std::optional<Tarabala>& t) {
  if (!t) return nullptr;
  return json{{"taraIndex", t->taraIndex}, {"englishName", t->englishName}, {"name", t->name}, {"quality", t->quality}};
}
json eclipseJson(const std::optional<EclipseEvent>& e) {
  if (!e) return nullptr;
  json j;
  j["kind"] = e->kind;
  j["subtype"] = e->subtype;
  j["start"] = e->start;
  j["peak"] = e->peak;
  j["end"] = e->end;
  j["visibleFromLocation"] = e->visibleFromLocation;
  j["obscuration"] = e->obscuration;
  j["magnitude"] = e->magnitude;
  j["sutakStart"] = instantOrNull(e->sutakStart);
  j["sutakEnd"] = instantOrNull(e->sutakEnd);
  j["description"] = e->description;
  return j;
}
json bhadraJson(const std::optional<Bhadra>& b) {
  if (!b) return nullptr;
  json j = windowFields(*b);
  j["location"] = b->location;
  j["locationName"] = b->locationName;
  j["vasa"] = json::array();
  for (const auto& s : b->vasa) {
    json v = windowFields(s);
    v["location"] = s.location;
    v["locationName"] = s.locationName;
    j["vasa"].push_back(std::move(v));
  }
  j["isActive"] = b->isActive;
  return j;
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
    const Instant sunrise = getSunrise(dayStart, location);
    if (sunrise >= dayStart + kDayMs) return std::nullopt;
    const Instant sunset = getSunset(sunrise, location);
    const Instant nextSunrise = getSunrise(sunset, location);
    return DayBounds{dayStart, sunrise, sunset, nextSunrise};
  } catch (const PanchangError& e) {
    if (e.code() == codes::kNoSunrise || e.code() == codes::kNoSunset) return std::nullopt;
    throw;
  }
}

// The checks in their order (date, place, zone) before the request's cache checks the
// ayanamsa.
void checkDayInputs(Instant date, const GeoLocation& location, const PanchangOptions& options) {
  validateDate(date);
  validateLocation(location);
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
  const double moon = sky.cache.getMoon(rise), sun = sky.cache.getSun(rise);
  d.ayanamsa = getAyanamsa(rise, options.ayanamsa);
  core.tithi = tithiAt(moon, sun, lang);
  core.nakshatra = nakshatraAt(moon, lang);
  core.yoga = yogaAt(moon, sun, lang);
  core.karana = karanaAt(moon, sun, lang);
  d.vara = varaInfo(utcFields(toWallClock(rise, offset)).weekday, lang);
  d.masa = {rashiIndex(sun), names.masaNames.at(static_cast<std::size_t>(rashiIndex(sun)))};
  d.chandramasa = lunarMonthAt(
      sun, moon, names, options.masaSystem, rise, [&](Instant t) { return sky.cache.getSun(t); },
      [&](Instant t) { return newMoons.bounding(t); });
  d.samvat = computeSamvat(rise);
  d.sun.rise = rise;
  d.sun.set = bounds->sunset;
  d.sun.nextRise = bounds->nextSunrise;
  d.sun.dayDurationMinutes = runtime::mathRound(static_cast<double>(bounds->sunset - rise) / 60'000.0);
  d.sun.nightDurationMinutes = runtime::mathRound(static_cast<double>(bounds->nextSunrise - bounds->sunset) / 60'000.0);
  d.sun.siderealLongitude = sun;
  const NakshatraInfo sunNak = nakshatraInfo(sun, lang);
  d.sun.nakshatra = {sunNak.index, sunNak.name};
  d.moon.siderealLongitude = moon;
  d.moon.rashi = {rashiIndex(moon), names.masaNames.at(static_cast<std::size_t>(rashiIndex(moon)))};

  // Moon times of the local date.
  const Instant dayEnd = bounds->dayStart + kDayMs;
  if (wants(options, "moonTimes") || wants(options, "festivals")) {
    const auto mr = getMoonrise(bounds->dayStart, location);
    if (mr && *mr < dayEnd) d.moon.rise = mr;
  }
  if (wants(options, "moonTimes")) {
    const auto ms = getMoonset(d.moon.rise ? *d.moon.rise : bounds->dayStart, location);
    if (ms && (d.moon.rise || *ms < dayEnd)) d.moon.set = ms;
  }

  const SkyFunctions fns = sky.functions();
  d.inauspicious.panchaka = computePanchaka(moon);
  if (wants(options, "lunarWindows") || wants(options, "festivals"))
    d.inauspicious.bhadra = bhadraWindow(rise, bounds->nextSunrise, fns, names);
  d.inauspicious.gandaMula = computeGandaMula(core.nakshatra.index, lang);
  d.anandadiYoga = computeAnandadiYoga(d.vara.index, core.nakshatra.index, lang);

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
    d.eclipse = getEclipseDuringDay(rise, bounds->nextSunrise, location, lang, &tropical);
    if (d.eclipse) {
      const bool solar = d.eclipse->kind == "solar";
      const std::string key = solar ? "surya_grahan" : "chandra_grahan";
      auto it = names.festivalNames.find(key);
      FestivalEntry entry{key,
                          it != names.festivalNames.end() ? it->second : (solar ? "Surya Grahan" : "Chandra Grahan"),
                          "eclipse", d.eclipse->description};
      d.festivals.insert(d.festivals.begin(), std::move(entry));
    }
  }
  if (options.janmaRashi) d.chandraBalam = computeChandraBalam(*options.janmaRashi, d.moon.rashi.index, lang);
  if (options.janmaNakshatra) d.tarabala = computeTarabala(*options.janmaNakshatra, core.nakshatra.index, lang);
  return core;
}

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
  const auto listName = [](const NameList& list) {
    return [&list](int i) { return list.at(static_cast<std::size_t>(i)); };
  };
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
    local.fill(static_cast<Window&>(*in.bhadra));
    for (auto& s : in.bhadra->vasa) local.fill(s);
  }
  local.fill(m.doGhati);
  local.fill(d.periods.choghadiya);
  local.fill(d.periods.hora);
  local.fill(d.periods.gowri);
  return std::move(core->day);
}

std::optional<DailyCalendar> getDailyCalendar(Instant date, const GeoLocation& location,
                                              const PanchangOptions& options) {
  checkDayInputs(date, location, options);
  Sky sky(options.ayanamsa, options.cacheCounts);
  NewMoonCache newMoons;
  auto core = computeDayCore(date, location, options, sky, newMoons);
  if (!core) return std::nullopt;
  return DailyCalendar{date, core->tithi, core->day.vara, core->day.chandramasa, core->day.samvat, core->day.festivals};
}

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
  if (!rise) return std::nullopt;
  const int meanOffset = static_cast<int>(runtime::mathRound(4.0 * location.longitude));
  p.vara = varaInfo(utcFields(toWallClock(*rise, meanOffset)).weekday, lang);

  p.chandramasa = lunarMonthAt(
      sun, moon, names, options.masaSystem, t, [&](Instant x) { return sky.cache.getSun(x); },
      [](Instant x) { return boundingNewMoons(x); });
  p.samvat = computeSamvat(t);
  p.sunLongitude = sun;
  p.moonLongitude = moon;
  p.moonRashi = {rashiIndex(moon), names.masaNames.at(static_cast<std::size_t>(rashiIndex(moon)))};
  const NakshatraInfo sunNak = nakshatraInfo(sun, lang);
  p.sunNakshatra = {sunNak.index, sunNak.name};

  const SkyFunctions fns = sky.functions();
  if (options.computeEndTimes) {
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
    p.karana.endTime = end(Limb::Karana, p.karana.index, 18);
  }

  p.specialYogas =
      specialYogasAt(p.vara.index, p.tithi.index, p.nakshatra.index, p.sunNakshatra.index, specialYogaNameOf(names));
  FestivalDayContext ctx;
  ctx.location = location;
  ctx.offsetMinutes = meanOffset;
  ctx.tithi = p.tithi;
  ctx.nakshatra = p.nakshatra;
  ctx.vara = p.vara.index;
  ctx.chandramasa = p.chandramasa;
  ctx.solarMasa = rashiIndex(sun);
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
  p.panchakaInfo = panchakaInfo(
      t, moon, fns.moon, [&](Instant x) { return varaAt(x, location, meanOffset); }, names);
  return p;
}

nlohmann::ordered_json toJson(const DailyPanchang& d) {
  json j;
  j["date"] = d.date;
  j["location"] = locationJson(d.location);
  json tz;
  tz["offsetMinutes"] = d.offsetMinutes;
  if (d.zone) tz["zone"] = *d.zone;
  j["timezone"] = tz;
  j["ayanamsa"] = d.ayanamsa;
  json sun;
  sun["rise"] = d.sun.rise;
  sun["set"] = d.sun.set;
  sun["nextRise"] = d.sun.nextRise;
  sun["riseLocal"] = d.sun.riseLocal;
  sun["setLocal"] = d.sun.setLocal;
  sun["nextRiseLocal"] = d.sun.nextRiseLocal;
  sun["dayDurationMinutes"] = d.sun.dayDurationMinutes;
  sun["nightDurationMinutes"] = d.sun.nightDurationMinutes;
  sun["dinamanaMinutes"] = d.sun.dayDurationMinutes;
  sun["ratrimanaMinutes"] = d.sun.nightDurationMinutes;
  sun["siderealLongitude"] = d.sun.siderealLongitude;
  sun["nakshatra"] = indexNameJson(d.sun.nakshatra);
  j["sun"] = sun;
  json moon;
  moon["rise"] = instantOrNull(d.moon.rise);
  moon["set"] = instantOrNull(d.moon.set);
  moon["riseLocal"] = textOrNull(d.moon.riseLocal);
  moon["setLocal"] = textOrNull(d.moon.setLocal);
  moon["siderealLongitude"] = d.moon.siderealLongitude;
  moon["rashi"] = indexNameJson(d.moon.rashi);
  j["moon"] = moon;
  json angas;
  angas["tithis"] = entriesJson(d.tithis, tithiJson);
  angas["nakshatras"] = entriesJson(d.nakshatras, nakshatraJson);
  angas["yogas"] = entriesJson(d.yogas, yogaJson);
  angas["karanas"] = entriesJson(d.karanas, karanaJson);
  angas["vara"] = varaJson(d.vara);
  j["angas"] = angas;
  j["calendar"] = json{{"masa", indexNameJson(d.masa)},
                       {"chandramasa", chandramasaJson(d.chandramasa)},
                       {"samvat", samvatJson(d.samvat)}};
  const auto& m = d.muhurtas;
  json mu;
  mu["abhijit"] = windowOrNull(m.abhijit);
  mu["brahma"] = windowFields(m.brahma);
  mu["vijaya"] = windowFields(m.vijaya);
  mu["godhuli"] = windowFields(m.godhuli);
  mu["nishita"] = windowFields(m.nishita);
  mu["amritKala"] = windowList(m.amritKala);
  mu["madhyahna"] = windowFields(m.madhyahna);
  mu["pratahSandhya"] = windowFields(m.pratahSandhya);
  mu["sayahnaSandhya"] = windowFields(m.sayahnaSandhya);
  mu["doGhati"] = dayNightJson(m.doGhati, periodJson);
  j["muhurtas"] = mu;
  const auto& in = d.inauspicious;
  json ia;
  ia["rahuKalam"] = windowFields(in.rahuKalam);
  ia["gulikaKalam"] = windowFields(in.gulikaKalam);
  ia["yamaganda"] = windowFields(in.yamaganda);
  ia["durMuhurta"] = json::array();
  for (const auto& w : in.durMuhurta) {
    json x = windowFields(w);
    x["segment"] = w.segment;
    ia["durMuhurta"].push_back(std::move(x));
  }
  ia["varjyam"] = windowList(in.varjyam);
  ia["bhadra"] = bhadraJson(in.bhadra);
  ia["gandaMula"] = gandaMulaJson(in.gandaMula);
  ia["panchaka"] = in.panchaka;
  ia["panchakaInfo"] = panchakaInfoJson(in.panchakaInfo);
  ia["panchakaRahita"] = windowList(in.panchakaRahita);
  j["inauspicious"] = ia;
  j["periods"] = json{{"choghadiya", dayNightJson(d.periods.choghadiya, periodJson)},
                      {"hora", dayNightJson(d.periods.hora, horaJson)},
                      {"gowri", dayNightJson(d.periods.gowri, periodJson)}};
  j["specialYogas"] = specialYogasJson(d.specialYogas);
  j["anandadiYoga"] = anandadiJson(d.anandadiYoga);
  j["festivals"] = festivalsJson(d.festivals);
  j["eclipse"] = eclipseJson(d.eclipse);
  j["chandraBalam"] = chandraBalamJson(d.chandraBalam);
  j["tarabala"] = tarabalaJson(d.tarabala);
  return j;
}

nlohmann::ordered_json toJson(const InstantPanchang& p) {
  json j;
  j["timestamp"] = p.timestamp;
  j["location"] = locationJson(p.location);
  j["ayanamsa"] = p.ayanamsa;
  j["sun"] = json{{"siderealLongitude", p.sunLongitude}, {"nakshatra", indexNameJson(p.sunNakshatra)}};
  j["moon"] = json{{"siderealLongitude", p.moonLongitude}, {"rashi", indexNameJson(p.moonRashi)}};
  j["angas"] = json{{"tithi", tithiJson(p.tithi)},
                    {"nakshatra", nakshatraJson(p.nakshatra)},
                    {"yoga", yogaJson(p.yoga)},
                    {"karana", karanaJson(p.karana)},
                    {"vara", varaJson(p.vara)}};
  j["calendar"] = json{{"chandramasa", chandramasaJson(p.chandramasa)}, {"samvat", samvatJson(p.samvat)}};
  j["inauspicious"] = json{{"panchaka", p.panchaka},
                           {"panchakaInfo", panchakaInfoJson(p.panchakaInfo)},
                           {"gandaMula", gandaMulaJson(p.gandaMula)}};
  j["specialYogas"] = specialYogasJson(p.specialYogas);
  j["anandadiYoga"] = anandadiJson(p.anandadiYoga);
  j["festivals"] = festivalsJson(p.festivals);
  j["chandraBalam"] = chandraBalamJson(p.chandraBalam);
  j["tarabala"] = tarabalaJson(p.tarabala);
  return j;
}

nlohmann::ordered_json toJson(const DailyCalendar& c) {
  json j;
  j["date"] = c.date;
  j["tithi"] = tithiJson(c.tithi);
  j["vara"] = varaJson(c.vara);
  j["chandramasa"] = chandramasaJson(c.chandramasa);
  j["samvat"] = samvatJson(c.samvat);
  j["festivals"] = festivalsJson(c.festivals);
  return j;
}

}  // namespace kirav::engine
