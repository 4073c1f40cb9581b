/*
 * Turns the computed almanac records into ordered JSON, one toJson overload for each kind of
 * result, with helpers in the unnamed namespace for the parts they share. Keys come out in the
 * order they are assigned, so the sequence of statements is the sequence of the output text.
 * Instants are written as integer UTC milliseconds and local clock texts are copied from the
 * records; the one value worked out here is the day offset, counted from the day's sunrise. Absent
 * values take two forms, a null under a present key or no key at all.
 */
#include "kirav/engine/almanac-json.hpp"

namespace kirav::engine {
namespace {

using json = nlohmann::ordered_json;

// An absent instant stays visible as null, so the key it is assigned to is present either way.
json instantOrNull(const std::optional<Instant>& t) { return t ? json(*t) : json(nullptr); }
json textOrNull(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

// Elevation is left out when the caller gave none, so a missing key and an explicit 0 stay
// distinguishable.
json locationJson(const GeoLocation& l) {
  json j;
  j["latitude"] = l.latitude;
  j["longitude"] = l.longitude;
  if (l.elevation) j["elevation"] = *l.elevation;
  return j;
}

// The common part of everything with a start and an end. Period, hora and Bhadra entries are
// passed in as a Window and add their own keys to the returned object, so these come first. The
// local texts are dropped, not nulled, when the window has none.
json windowFields(const Window& w) {
  json j;
  j["start"] = w.start;
  j["end"] = w.end;
  if (w.startLocal) j["startLocal"] = *w.startLocal;
  if (w.endLocal) j["endLocal"] = *w.endLocal;
  return j;
}
json windowOrNull(const std::optional<Window>& w) { return w ? windowFields(*w) : json(nullptr); }
// Starts from json::array() because a default-made json is null; an empty list must come out as []
// so that a reader can loop over it without a test.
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
// Writes both halves of a day with one entry writer f, called as f(entry). The arrays are created
// before the loops, so a half with no entries is [] and not null.
template <class T, class F>
json dayNightJson(const DayNight<T>& dn, F f) {
  json j;
  j["day"] = json::array();
  j["night"] = json::array();
  for (const auto& e : dn.day) j["day"].push_back(f(e));
  for (const auto& e : dn.night) j["night"].push_back(f(e));
  return j;
}

// withEnd is false when entriesJson calls this, because there endTime has to follow startTime and
// is written by the list code; the default serves the single limb of an instant. The nakshatra,
// yoga and karana writers below work the same way and must keep the signature (record, bool).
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
// Limb entries; with a day (sunrise and offset) the true end and its day mark join them.
struct DayRef {
  // Day marks are counted from the local date of this sunrise, not from UTC midnight.
  Instant sunrise;
  int offsetMinutes;
};
// recordJson is one of the four limb writers and is called with both arguments, since a default
// argument is lost once a function is passed as a value. Without day the three true-end keys are
// missing altogether; with it they are present and may be null.
template <class R, class F>
json entriesJson(const std::vector<ElementEntry<R>>& list, F recordJson, std::optional<DayRef> day = std::nullopt) {
  json a = json::array();
  for (const auto& e : list) {
    json j = recordJson(e.element, false);
    j["startTime"] = instantOrNull(e.startTime);
    j["endTime"] = instantOrNull(e.element.endTime);
    j["isActiveAtSunrise"] = e.isActiveAtSunrise;
    j["startTimeLocal"] = textOrNull(e.startTimeLocal);
    j["endTimeLocal"] = textOrNull(e.endTimeLocal);
    if (day) {
      j["trueEndTime"] = instantOrNull(e.trueEndTime);
      j["trueEndTimeLocal"] = textOrNull(e.trueEndTimeLocal);
      // The number of local dates between sunrise and the true end. With sunrise at 06:10, an end
      // at 23:50 on that date gives 0 and one at 02:30 the next morning gives 1.
      j["trueEndDayOffset"] =
          e.trueEndTime ? json(localDayOffset(*e.trueEndTime, day->sunrise, day->offsetMinutes)) : json(nullptr);
    }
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
// When inactive the object holds active alone, so a reader has to test that key before looking for
// the others. panchakaInfoJson keeps the same rule.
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
  // Each inner pair starts with a string, which makes nlohmann read the braces as an object and
  // not as an array of arrays.
  for (const auto& y : ys) a.push_back(json{{"name", y.name}, {"type", y.type}});
  return a;
}
json anandadiJson(const AnandadiYoga& a) { return json{{"index", a.index}, {"name", a.name}, {"quality", a.quality}}; }
// A missing description drops its key here. festivalEntryJson further down writes the same record
// with a null instead; the month grid and the festival list use that form.
json festivalsJson(const std::vector<FestivalEntry>& fs) {
  json a = json::array();
  for (const auto& f : fs) {
    json j{{"key", f.key}, {"name", f.name}, {"type", f.type}};
    if (f.description) j["description"] = *f.description;
    a.push_back(std::move(j));
  }
  return a;
}
// No result makes the whole value null, not an object of empty fields; tarabalaJson, eclipseJson
// and bhadraJson treat their optional records the same way.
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
// The outer window spans the whole record, and vasa lists windows of its own, each with a
// location. The array is created first so that it is present even with no parts.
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

}  // namespace

// Builds the full day section by section. Each section is a local object copied into j when it is
// complete, so a key added to sun, moon or angas after that assignment would not reach the result.
nlohmann::ordered_json toJson(const DailyPanchang& d) {
  json j;
  j["date"] = d.date;
  j["location"] = locationJson(d.location);
  json tz;
  tz["offsetMinutes"] = d.offsetMinutes;
  // The zone name appears only when the record holds one; the offset is written either way and is
  // the one behind the day marks below.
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
  // These two repeat the day and night lengths under second names; both keys of a pair must be fed
  // from the same field to stay equal.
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
  // Tells a time after local midnight from one on the sunrise date: a moonrise at 00:20 following
  // a 06:10 sunrise is marked 1, one at 19:40 is marked 0. The timed yogas below use it again.
  const auto dayMark = [&](const std::optional<Instant>& t) {
    return t ? json(localDayOffset(*t, d.sun.rise, d.offsetMinutes)) : json(nullptr);
  };
  moon["riseDayOffset"] = dayMark(d.moon.rise);
  moon["setDayOffset"] = dayMark(d.moon.set);
  j["moon"] = moon;
  json angas;
  const DayRef ref{d.sun.rise, d.offsetMinutes};
  angas["tithis"] = entriesJson(d.tithis, tithiJson, ref);
  angas["nakshatras"] = entriesJson(d.nakshatras, nakshatraJson, ref);
  angas["yogas"] = entriesJson(d.yogas, yogaJson, ref);
  angas["karanas"] = entriesJson(d.karanas, karanaJson, ref);
  angas["vara"] = varaJson(d.vara);
  j["angas"] = angas;
  j["calendar"] = json{{"masa", indexNameJson(d.masa)},
                       {"chandramasa", chandramasaJson(d.chandramasa)},
                       {"samvat", samvatJson(d.samvat)}};
  const auto& m = d.muhurtas;
  json mu;
  // The one muhurta window that may be missing, and it is then null. The other single windows are
  // plain values, and amritKala is a list that can be empty.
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
  j["dishaShool"] = json{{"direction", d.dishaShool.direction}, {"name", d.dishaShool.name}};
  json fav;
  fav["rashis"] = json::array();
  for (const auto& r : d.favourable.rashis) fav["rashis"].push_back(indexNameJson(r));
  fav["nakshatras"] = json::array();
  for (const auto& n : d.favourable.nakshatras) fav["nakshatras"].push_back(indexNameJson(n));
  fav["until"] = instantOrNull(d.favourable.until);
  fav["untilLocal"] = textOrNull(d.favourable.untilLocal);
  j["favourable"] = fav;
  j["timedYogas"] = json::array();
  // Start and end may each be absent, and dayMark turns a missing end into a null mark as well, so
  // the keys are the same for every entry.
  for (const auto& y : d.timedYogas) {
    json x;
    x["key"] = y.key;
    x["kind"] = y.kind;
    x["name"] = y.name;
    x["quality"] = y.quality;
    x["start"] = instantOrNull(y.start);
    x["end"] = instantOrNull(y.end);
    x["startLocal"] = textOrNull(y.startLocal);
    x["endLocal"] = textOrNull(y.endLocal);
    x["endDayOffset"] = dayMark(y.end);
    j["timedYogas"].push_back(std::move(x));
  }
  j["lagnas"] = json::array();
  // A lagna span has both ends, so its offset needs no null case; a span that ends after the next
  // local midnight is marked 1.
  for (const auto& l : d.lagnas) {
    json x;
    x["rashi"] = l.rashi;
    x["name"] = l.name;
    x["start"] = l.start;
    x["end"] = l.end;
    x["startLocal"] = l.startLocal;
    x["endLocal"] = l.endLocal;
    x["endDayOffset"] = localDayOffset(l.end, d.sun.rise, d.offsetMinutes);
    j["lagnas"].push_back(std::move(x));
  }
  j["planets"] = json::array();
  for (const auto& p : d.planets) {
    json x;
    x["planet"] = p.planet;
    x["name"] = p.name;
    x["siderealLongitude"] = p.siderealLongitude;
    x["rashi"] = indexNameJson(p.rashi);
    x["degreeInRashi"] = p.degreeInRashi;
    x["nakshatra"] = indexNameJson(p.nakshatra);
    x["pada"] = p.pada;
    x["retrograde"] = p.retrograde;
    j["planets"].push_back(std::move(x));
  }
  return j;
}

// The state at one instant, so the limbs are single objects under singular keys where the daily
// form has lists. No timezone section, local clock texts or day marks are added here.
nlohmann::ordered_json toJson(const InstantPanchang& p) {
  json j;
  j["timestamp"] = p.timestamp;
  j["location"] = locationJson(p.location);
  j["ayanamsa"] = p.ayanamsa;
  j["sun"] = json{{"siderealLongitude", p.sunLongitude}, {"nakshatra", indexNameJson(p.sunNakshatra)}};
  j["moon"] = json{{"siderealLongitude", p.moonLongitude}, {"rashi", indexNameJson(p.moonRashi)}};
  // withEnd stays at its default, so each of the four limbs carries endTime, as null when it is
  // absent.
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

// Made with the same writers as the instant output, so a reader can treat the shared sections of
// both alike.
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

nlohmann::ordered_json toJson(const HinduDate& h) {
  nlohmann::ordered_json j;
  j["tithiName"] = h.tithiName;
  j["tithi"] = h.tithi;
  j["pakshaTithi"] = h.pakshaTithi;
  j["paksha"] = h.paksha;
  j["masaName"] = h.masaName;
  j["masaIndex"] = h.masaIndex;
  j["isAdhika"] = h.isAdhika;
  j["vikramSamvat"] = h.vikramSamvat;
  j["shakaSamvat"] = h.shakaSamvat;
  j["varaName"] = h.varaName;
  j["varaIndex"] = h.varaIndex;
  return j;
}

// Factors are collected before the outer object exists but are attached last, which puts them
// after reasons in the output.
json toJson(const MuhurtaScore& s) {
  json factors = json::array();
  for (const MuhurtaFactor& f : s.factors) {
    json j;
    j["code"] = f.code;
    j["axis"] = f.axis;
    // A factor without an index omits the key, so it cannot be mistaken for index 0.
    if (f.index) j["index"] = *f.index;
    j["delta"] = f.delta;
    factors.push_back(std::move(j));
  }
  json j;
  j["date"] = s.date;
  j["score"] = s.score;
  j["passes"] = s.passes;
  j["reasons"] = s.reasons;
  j["factors"] = std::move(factors);
  return j;
}

namespace {

json festivalEntryJson(const FestivalEntry& f) {
  json j;
  j["key"] = f.key;
  j["name"] = f.name;
  j["type"] = f.type;
  j["description"] = textOrNull(f.description);
  return j;
}

}  // namespace

// Days keep the order of g.days. The header offset describes the month as a whole; times inside a
// day come with their own local texts and should not be converted with it.
nlohmann::ordered_json toJson(const MonthGrid& g) {
  json j;
  j["year"] = g.year;
  j["month"] = g.month;
  j["location"] = locationJson(g.location);
  json tz;
  tz["offsetMinutes"] = g.offsetMinutes;
  if (g.zone) tz["zone"] = *g.zone;
  j["timezone"] = tz;
  j["region"] = g.region;
  j["masaSystem"] = g.masaSystem;
  j["amantaMonths"] = g.amantaMonths;
  j["purnimantaMonths"] = g.purnimantaMonths;
  j["vikramSamvat"] = g.vikramSamvat;
  j["shakaSamvat"] = g.shakaSamvat;
  j["firstWeekday"] = g.firstWeekday;
  j["days"] = json::array();
  for (const MonthDay& d : g.days) {
    json x;
    x["date"] = d.date;
    x["available"] = d.available;
    // A day without an almanac has only date and available. The continue is needed after the move,
    // since x no longer holds its keys and the remaining fields of d were not filled from an
    // almanac.
    if (!d.available) {
      j["days"].push_back(std::move(x));
      continue;
    }
    x["sunrise"] = d.sunrise;
    x["sunriseLocal"] = d.sunriseLocal;
    x["vara"] = varaJson(d.vara);
    x["tithis"] = json::array();
    for (const MonthTithi& t : d.tithis) {
      json y;
      y["index"] = t.index;
      y["name"] = t.name;
      y["paksha"] = t.paksha;
      y["startTime"] = instantOrNull(t.startTime);
      y["endTime"] = instantOrNull(t.endTime);
      y["endTimeLocal"] = textOrNull(t.endTimeLocal);
      // True for an end on any later local date, so it does not tell one day from two, unlike
      // trueEndDayOffset in the daily form.
      y["endsNextDay"] = t.endsNextDay;
      x["tithis"].push_back(std::move(y));
    }
    json n;
    n["index"] = d.nakshatra.index;
    n["name"] = d.nakshatra.name;
    n["pada"] = d.nakshatra.pada;
    n["endTime"] = instantOrNull(d.nakshatra.endTime);
    n["endTimeLocal"] = textOrNull(d.nakshatraEndLocal);
    x["nakshatra"] = n;
    json moon;
    moon["illumination"] = d.moon.illumination;
    moon["waxing"] = d.moon.waxing;
    moon["event"] = textOrNull(d.moon.event);
    moon["eventTime"] = instantOrNull(d.moon.eventTime);
    moon["eventTimeLocal"] = textOrNull(d.moon.eventTimeLocal);
    x["moon"] = moon;
    x["chandramasa"] = chandramasaJson(d.chandramasa);
    x["festivals"] = json::array();
    for (const auto& f : d.festivals) x["festivals"].push_back(festivalEntryJson(f));
    x["purnima"] = d.purnima;
    x["amavasya"] = d.amavasya;
    x["ekadashi"] = d.ekadashi;
    // The presence of the rashi decides between object and null; monthDayOf sets it together with
    // the name, and only when the Sun changes sign.
    x["sankranti"] =
        d.sankrantiRashi ? json{{"rashi", *d.sankrantiRashi}, {"name", d.sankrantiName.value_or("")}} : json(nullptr);
    x["eclipse"] = eclipseJson(d.eclipse);
    j["days"].push_back(std::move(x));
  }
  return j;
}

nlohmann::ordered_json toJson(const FestivalList& list) {
  json j;
  j["from"] = list.from;
  j["to"] = list.to;
  j["region"] = list.region;
  j["entries"] = json::array();
  for (const FestivalListEntry& e : list.entries) {
    json x;
    x["date"] = e.date;
    json f = festivalEntryJson(e.festival);
    // Flattens the festival into the entry, so key, name, type and description stand directly
    // after date. A festival key named like one already set, such as date, would overwrite it.
    for (auto it = f.begin(); it != f.end(); ++it) x[it.key()] = it.value();
    // festivalListOf leaves these two both set, when the fasts fall on different dates, or both
    // empty, so they are null together.
    x["smartaDate"] = textOrNull(e.smartaDate);
    x["vaishnavaDate"] = textOrNull(e.vaishnavaDate);
    x["pujaWindows"] = json::array();
    for (const PujaWindow& w : e.pujaWindows) {
      json y;
      y["key"] = w.key;
      y["name"] = w.name;
      y["start"] = w.start;
      y["end"] = w.end;
      y["startLocal"] = w.startLocal;
      y["endLocal"] = w.endLocal;
      y["endsNextDay"] = w.endsNextDay;
      x["pujaWindows"].push_back(std::move(y));
    }
    j["entries"].push_back(std::move(x));
  }
  return j;
}

// The result is a bare array, not an object, in the order of the list it is given.
nlohmann::ordered_json toJson(const std::vector<FestivalRegionInfo>& regions) {
  json a = json::array();
  for (const auto& r : regions) a.push_back(json{{"id", r.id}, {"name", r.name}});
  return a;
}

}  // namespace kirav::engine
