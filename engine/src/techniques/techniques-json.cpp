/*
 * Turns the result structs of the technique calculations into JSON objects and arrays, mostly
 * through overloads of toJson that call one another for nested parts. Because ordered_json keeps
 * insertion order, the order of the statements and initializers here is the key order of the
 * output. Optional data is treated in two ways: some keys are left out when there is no value,
 * others stay present with null, and consumers see the difference. Values are copied across as
 * computed, apart from instants, which become ISO text, and arrays indexed by graha or house,
 * which become objects keyed by name or number.
 */
#include "kirav/engine/techniques-json.hpp"

#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {

// ashtakavarga
namespace {
// Used for both the raw and the reduced tables so that the two have the same shape. Row g belongs
// to GRAHA_NAMES[g], so the rows must be in graha order.
nlohmann::ordered_json tablesJson(const SignCounts& sarva, const std::array<SignCounts, 7>& rows) {
  nlohmann::ordered_json j;
  j["sarvashtaka"] = sarva;
  nlohmann::ordered_json b = nlohmann::ordered_json::object();
  for (int g = 0; g < 7; ++g) b[std::string(GRAHA_NAMES[g])] = rows[g];
  j["bhinnashtaka"] = std::move(b);
  return j;
}
}  // namespace

nlohmann::ordered_json toJson(const AshtakavargaResult& r) {
  nlohmann::ordered_json j = tablesJson(r.sarvashtaka, r.bhinnashtaka);
  // The key is left out, not set to null, when no reduction was made; its value repeats the
  // two-table layout one level down.
  if (r.reduced) j["reduced"] = tablesJson(r.reduced->sarvashtaka, r.reduced->bhinnashtaka);
  return j;
}

// compatibility
nlohmann::ordered_json toJson(const AshtakootResult& r) {
  // Starting from array() makes an empty list come out as [] where a default-constructed value
  // would come out as null.
  nlohmann::ordered_json koots = nlohmann::ordered_json::array();
  for (const Koot& k : r.koots)
    koots.push_back({{"name", k.name}, {"score", k.score}, {"maxScore", k.maxScore}, {"description", k.description}});
  // A braced list becomes an object when each of its elements is a pair whose first item is a
  // string; otherwise it becomes an array. Adding an element that is not such a pair would change
  // the shape of the whole result.
  return {{"totalScore", r.totalScore}, {"koots", koots}, {"cancellations", r.cancellations}};
}

nlohmann::ordered_json toJson(const PathuPoruthamResult& r) {
  nlohmann::ordered_json j;
  j["totalPasses"] = r.totalPasses;
  // Written between the two other keys, and absent when there is no recommendation, so readers
  // must test for the key.
  if (r.recommended) j["recommended"] = *r.recommended;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Porutham& p : r.poruthams) {
    nlohmann::ordered_json x = {{"name", p.name}, {"passes", p.passes}, {"description", p.description}};
    // Marks a veto that took effect: a porutham with veto power that passed gets no key, the same
    // as one without that power.
    if (p.veto && !p.passes) x["veto"] = true;
    list.push_back(std::move(x));
  }
  j["poruthams"] = std::move(list);
  return j;
}

// Both partners go through the MangalDosha overload, so a key added there also appears under boy
// and girl.
nlohmann::ordered_json toJson(const PairMangal& r) {
  return {{"boy", toJson(r.boy)},
          {"girl", toJson(r.girl)},
          {"afflicted", r.afflicted},
          {"cancellations", r.cancellations},
          {"description", r.description}};
}

nlohmann::ordered_json toJson(const RelationshipMatching& r) {
  nlohmann::ordered_json p = toJson(r.pathuPorutham);
  // In the combined result the recommendation is dropped while the standalone form keeps it. The
  // erase acts on a local object and does nothing if the key was not written.
  p.erase("recommended");
  return {{"ashtakoot", toJson(r.ashtakoot)}, {"mangal", toJson(r.mangal)}, {"pathuPorutham", std::move(p)}};
}

// The three axes form an object with fixed keys, while factorAxes is an array that keeps the order
// of the input and carries its own axis names.
nlohmann::ordered_json toJson(const ComparisonIndex& r) {
  nlohmann::ordered_json f = nlohmann::ordered_json::array();
  for (const FactorAxis& a : r.factorAxes)
    f.push_back({{"axis", a.axis}, {"label", a.label}, {"source", a.source}, {"value", a.value}});
  return {
      {"axes", {{"ashtakoot", r.axes.ashtakoot}, {"pathuPorutham", r.axes.pathuPorutham}, {"mangal", r.axes.mangal}}},
      {"factorAxes", f},
      {"score", r.score}};
}

// doshas
namespace {
// Gives the three reference points in MangalDosha one common shape.
nlohmann::ordered_json refJson(const MangalReference& r) { return {{"afflicted", r.afflicted}, {"house", r.house}}; }
}  // namespace

nlohmann::ordered_json toJson(const MangalDosha& d) {
  return {{"afflicted", d.afflicted},          {"severity", d.severity},
          {"fromLagna", refJson(d.fromLagna)}, {"fromMoon", refJson(d.fromMoon)},
          {"fromVenus", refJson(d.fromVenus)}, {"cancellations", d.cancellations}};
}

nlohmann::ordered_json toJson(const PitruDosha& d) { return {{"afflicted", d.afflicted}, {"reasons", d.reasons}}; }

nlohmann::ordered_json toJson(const KaalSarp& k) {
  return {{"afflicted", k.afflicted},
          {"subtype", k.subtype ? nlohmann::ordered_json(*k.subtype) : nlohmann::ordered_json(nullptr)},
          {"partial", k.partial},
          {"rahuHouse", k.rahuHouse},
          {"ketuHouse", k.ketuHouse}};
}

// jaimini
nlohmann::ordered_json toJson(const KarakaAssignment& k) {
  // object() makes an empty assignment come out as {} and not null. Keys follow the iteration
  // order of the assignment.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [name, planet] : k) j[name] = planet;
  return j;
}

nlohmann::ordered_json toJson(const std::vector<ArudhaEntry>& a) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  // The entries keep their input order, and each names its bhava, so a reader need not rely on the
  // position.
  for (const auto& e : a)
    j.push_back({{"bhava", e.bhava},
                 {"arudhaRashi", e.arudhaRashi},
                 {"arudhaRashiName", e.arudhaRashiName},
                 {"arudhaLord", e.arudhaLord}});
  return j;
}

nlohmann::ordered_json toJson(const std::vector<ArgalaEntry>& a) {
  // Shared by the four planet lists below; a list without planets becomes [], so the argala and
  // virodhargala keys are present in each entry.
  const auto list = [](const std::vector<ChartPlanet>& ps) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& p : ps) j.push_back(toJson(p));
    return j;
  };
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& e : a) {
    nlohmann::ordered_json x = {{"bhava", e.bhava}, {"argala", list(e.argala)}, {"virodhargala", list(e.virodhargala)}};
    // Added just for entries that have trikona data; sources and virodhakas then appear together,
    // even if one of them is empty.
    if (e.trikona) x["trikona"] = {{"sources", list(e.trikona->sources)}, {"virodhakas", list(e.trikona->virodhakas)}};
    j.push_back(std::move(x));
  }
  return j;
}

// kp
nlohmann::ordered_json toJson(const KpPoint& p) {
  return {{"longitude", p.longitude}, {"rashi", p.rashi},       {"nakshatra", p.nakshatra},
          {"signLord", p.signLord},   {"starLord", p.starLord}, {"subLord", p.subLord}};
}

nlohmann::ordered_json toJson(const KpSignificators& s) {
  nlohmann::ordered_json byPlanet = nlohmann::ordered_json::object();
  // Nine grahas are written here, against seven in the ashtakavarga and shadbala tables.
  for (int g = 0; g < 9; ++g) byPlanet[std::string(GRAHA_NAMES[g])] = s.byPlanet[g];
  nlohmann::ordered_json byHouse = nlohmann::ordered_json::object();
  // Index h counts from 0 but the keys count from 1, so byHouse[0] is written under "1" and
  // byHouse[11] under "12". Insertion order keeps "10" after "9", which sorting by text would not.
  for (int h = 0; h < 12; ++h) byHouse[std::to_string(h + 1)] = s.byHouse[h];
  return {{"byPlanet", byPlanet}, {"byHouse", byHouse}};
}

// sade-sati
namespace {
// Keeps a missing instant visible as null, so an arc edge that the search could not find still has
// its key.
nlohmann::ordered_json instantOrNull(const std::optional<Instant>& t) {
  return t ? nlohmann::ordered_json(toIsoString(*t)) : nlohmann::ordered_json(nullptr);
}
}  // namespace

// The five keys are always present. From computeSadeSati an inactive state has null for phase and
// both current edges, and an active one has null for nextArcStart.
nlohmann::ordered_json toJson(const SadeSatiState& s) {
  return {{"active", s.active},
          {"phase", s.phase ? nlohmann::ordered_json(*s.phase) : nlohmann::ordered_json(nullptr)},
          {"currentArcStart", instantOrNull(s.currentArcStart)},
          {"currentArcEnd", instantOrNull(s.currentArcEnd)},
          {"nextArcStart", instantOrNull(s.nextArcStart)}};
}

nlohmann::ordered_json toJson(const SadeSatiStudy& s) {
  // Begins with the plain state, so the study is that same object with phaseTimeframes appended as
  // the last key.
  nlohmann::ordered_json j = toJson(s.state);
  nlohmann::ordered_json phases = nlohmann::ordered_json::array();
  for (const auto& p : s.phaseTimeframes) {
    // Built anew for each phase, which is why it can be moved into the entry below. The interval
    // dates are plain instants, while the phase's own start and end may be null.
    nlohmann::ordered_json intervals = nlohmann::ordered_json::array();
    for (const auto& i : p.intervals)
      intervals.push_back({{"startDate", toIsoString(i.startDate)}, {"endDate", toIsoString(i.endDate)}});
    phases.push_back({{"endDate", instantOrNull(p.endDate)},
                      {"hasRetrogradeReturn", p.hasRetrogradeReturn},
                      {"intervals", std::move(intervals)},
                      {"phase", p.phase},
                      {"startDate", instantOrNull(p.startDate)}});
  }
  j["phaseTimeframes"] = std::move(phases);
  return j;
}

// shadbala
nlohmann::ordered_json toJson(const ShadbalaResult& r) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Entry g of the result must belong to GRAHA_NAMES[g]; the loop covers the first seven.
  for (int g = 0; g < 7; ++g) {
    const GrahaStrength& s = r[g];
    j[std::string(GRAHA_NAMES[g])] = {
        {"sthana", s.sthana},         {"dig", s.dig},   {"kala", s.kala},  {"chesta", s.chesta},
        {"naisargika", s.naisargika}, {"drik", s.drik}, {"total", s.total}};
  }
  return j;
}

// Here sthana and kala are nested objects with their own totals, where the ShadbalaResult form has
// plain values. The key is also spelled cheshta here and chesta there, so the two outputs cannot
// be read by the same code.
nlohmann::ordered_json toJson(const ClassicalShadbalaResult& r) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (int g = 0; g < 7; ++g) {
    const ClassicalGrahaBala& b = r[g];
    const ClassicalSthanaBala& s = b.sthana;
    const ClassicalKalaBala& k = b.kala;
    j[std::string(GRAHA_NAMES[g])] = {{"sthana",
                                       {{"uchcha", s.uchcha},
                                        {"saptavargaja", s.saptavargaja},
                                        {"ojayugma", s.ojayugma},
                                        {"kendradi", s.kendradi},
                                        {"drekkana", s.drekkana},
                                        {"total", s.total}}},
                                      {"dig", b.dig},
                                      {"kala",
                                       {{"nathonnatha", k.nathonnatha},
                                        {"paksha", k.paksha},
                                        {"tribhaga", k.tribhaga},
                                        {"abda", k.abda},
                                        {"masa", k.masa},
                                        {"vara", k.vara},
                                        {"hora", k.hora},
                                        {"ayana", k.ayana},
                                        {"yuddha", k.yuddha},
                                        {"total", k.total}}},
                                      {"cheshta", b.cheshta},
                                      {"naisargika", b.naisargika},
                                      {"drik", b.drik},
                                      {"totalVirupas", b.totalVirupas},
                                      {"totalRupas", b.totalRupas},
                                      {"requiredRupas", b.requiredRupas},
                                      {"ratio", b.ratio}};
  }
  return j;
}

nlohmann::ordered_json toJson(const BhavaBalaResult& r) {
  // Entries carry no house number, so their position in the array is all that identifies the
  // house.
  nlohmann::ordered_json houses = nlohmann::ordered_json::array();
  for (const BhavaStrength& b : r.houses)
    houses.push_back(
        {{"bhavadhipati", b.bhavadhipati}, {"dik", b.dik}, {"drik", b.drik}, {"sthana", b.sthana}, {"total", b.total}});
  return {{"houses", houses}};
}

// upagrahas
nlohmann::ordered_json toJson(const JaiminiDashaResult& r) {
  nlohmann::ordered_json mahas = nlohmann::ordered_json::array();
  for (const auto& m : r.mahaDashas) {
    // One list per maha dasha, moved into its parent after being filled. Antar dashas carry no
    // lord or years, unlike the maha dashas around them.
    nlohmann::ordered_json antars = nlohmann::ordered_json::array();
    for (const auto& a : m.antarDashas)
      antars.push_back(
          {{"rashi", a.rashi}, {"startDate", toIsoString(a.startDate)}, {"endDate", toIsoString(a.endDate)}});
    mahas.push_back({{"rashi", m.rashi},
                     {"lord", m.lord},
                     {"startDate", toIsoString(m.startDate)},
                     {"endDate", toIsoString(m.endDate)},
                     {"years", m.years},
                     {"antarDashas", std::move(antars)}});
  }
  return {{"system", r.system},
          {"startingRashi", r.startingRashi},
          {"direction", r.direction},
          {"currentIndex", r.currentIndex},
          {"currentRashi", r.currentRashi},
          {"mahaDashas", std::move(mahas)}};
}

nlohmann::ordered_json toJson(const Upagrahas& u) {
  const auto p = [](const UpagrahaPoint& x) {
    // The type is named because a lambda cannot deduce its return type from a bare braced list.
    return nlohmann::ordered_json{
        {"longitude", x.longitude}, {"rashi", x.rashi}, {"rashiName", x.rashiName}, {"house", x.house}};
  };
  return {{"gulika", p(u.gulika)},       {"mandi", p(u.mandi)},         {"dhuma", p(u.dhuma)},
          {"vyatipata", p(u.vyatipata)}, {"parivesha", p(u.parivesha)}, {"indrachapa", p(u.indrachapa)},
          {"upaketu", p(u.upaketu)}};
}

// varshaphala
namespace {
// Used by both annual charts, so their planets arrays share one layout and keep the order of the
// chart.
nlohmann::ordered_json planetsJson(const std::array<ChartPlanet, 9>& planets) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& p : planets) j.push_back(toJson(p));
  return j;
}
}  // namespace

nlohmann::ordered_json toJson(const VarshaphalaResult& v) {
  nlohmann::ordered_json sahams = nlohmann::ordered_json::object();
  // Names become keys in the order of the list, so the order in which computeSahams produces them
  // is kept; a repeated name would overwrite the earlier entry.
  for (const auto& [name, p] : v.sahams)
    sahams[name] = {{"longitude", p.longitude}, {"rashi", p.rashi}, {"rashiName", p.rashiName}, {"house", p.house}};
  return {{"solarReturnInstant", toIsoString(v.solarReturnInstant)},
          {"varshaLagna", toJson(v.varshaLagna)},
          {"muntha", {{"rashi", v.muntha.rashi}, {"lord", v.muntha.lord}, {"house", v.muntha.house}}},
          {"yearLord", v.yearLord},
          {"sahams", sahams},
          {"isDayBirth", v.isDayBirth},
          {"planets", planetsJson(v.planets)},
          {"bhava", toJson(v.bhava)}};
}

nlohmann::ordered_json toJson(const TithiPraveshaResult& r) {
  // The tithi values are written as stored; computeTithiPravesha fills them with 0 to 29, not 1 to
  // 30.
  return {{"praveshInstant", toIsoString(r.praveshInstant)},
          {"natalTithi", r.natalTithi},
          {"praveshTithi", r.praveshTithi},
          {"varshaLagna", toJson(r.varshaLagna)},
          {"planets", planetsJson(r.planets)},
          {"bhava", toJson(r.bhava)}};
}

nlohmann::ordered_json toJson(const YearLordSelection& s) {
  nlohmann::ordered_json c = nlohmann::ordered_json::array();
  // Candidates keep their input order; nothing is sorted by strength here.
  for (const auto& x : s.candidates)
    c.push_back({{"planet", x.planet}, {"strength", x.strength}, {"offices", x.offices}, {"aspect", x.aspect}});
  return {{"yearLord", s.yearLord}, {"candidates", c}};
}

// yogas
nlohmann::ordered_json toJson(const YogaFinding& f) {
  nlohmann::ordered_json j = {{"name", f.name}, {"type", f.type}, {"reasons", f.reasons}};
  // Absent when the finding has no bhanga data. When present, applies may still be false, so the
  // key alone does not mean that the bhanga holds.
  if (f.bhanga) j["bhanga"] = {{"applies", f.bhanga->applies}, {"reasons", f.bhanga->reasons}};
  return j;
}

nlohmann::ordered_json toJson(const std::vector<YogaFinding>& findings) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  // Uses the single-finding overload above, so a list and a lone finding have the same entry
  // shape.
  for (const auto& f : findings) j.push_back(toJson(f));
  return j;
}

}  // namespace kirav::engine
