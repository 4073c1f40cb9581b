/*
 * Turns computed charts, house tables and dasha results into JSON through toJson overloads, the
 * larger ones calling the smaller ones for their nested parts. ordered_json keeps keys in
 * insertion order, so the order of the assignments is the order of the output and moving a line
 * changes the text produced. Lists start as explicit arrays, because an untouched json value would
 * print as null where an empty list must print as []. Instants pass through isoOf and come out as
 * text, while numbers are copied over unrounded.
 */
#include "kirav/engine/chart-json.hpp"

#include <string>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {
namespace {

nlohmann::ordered_json isoOf(Instant t) { return toIsoString(t); }

}  // namespace

// A brace list whose elements are all pairs starting with a string becomes an object in nlohmann's
// library, otherwise an array. Index 3 with name "X" therefore gives {"index":3,"name":"X"}.
nlohmann::ordered_json toJson(const RashiRef& r) { return {{"index", r.index}, {"name", r.name}}; }

nlohmann::ordered_json toJson(const LagnaPoint& p) {
  nlohmann::ordered_json j;
  j["siderealLongitude"] = p.siderealLongitude;
  j["rashi"] = toJson(p.rashi);
  j["degreeInRashi"] = p.degreeInRashi;
  j["nakshatra"] = {{"index", p.nakshatra.index}, {"name", p.nakshatra.name}};
  j["pada"] = p.pada;
  // When there are no cusps the key is left out, not written as null, so a reader has to test for
  // its presence.
  if (p.cusps) j["cusps"] = *p.cusps;
  return j;
}

nlohmann::ordered_json toJson(const HouseTable& t) {
  nlohmann::ordered_json houses = nlohmann::ordered_json::array();
  for (const auto& h : t.houses)
    houses.push_back({{"house", h.house},
                      {"cuspLongitude", h.cuspLongitude},
                      {"rashi", toJson(h.rashi)},
                      {"degreeInRashi", h.degreeInRashi}});
  nlohmann::ordered_json j;
  j["system"] = t.system;
  j["houses"] = std::move(houses);
  j["ascendantLongitude"] = t.ascendantLongitude;
  j["mcLongitude"] = t.mcLongitude;
  return j;
}

// Here pada sits inside the nakshatra object, while the LagnaPoint overload writes it beside
// nakshatra at the top level. Readers can't share one path for both.
nlohmann::ordered_json toJson(const GrahaPosition& p) {
  nlohmann::ordered_json j;
  j["planet"] = p.planet;
  j["siderealLongitude"] = p.siderealLongitude;
  j["rashi"] = toJson(p.rashi);
  j["degreeInRashi"] = p.degreeInRashi;
  // endTime is a constant null: the key stays in the output to keep the shape fixed, and whatever
  // p.nakshatra.endTime holds is not consulted. positionOf in chart.cpp clears that field as well.
  j["nakshatra"] = {{"index", p.nakshatra.index},
                    {"name", p.nakshatra.name},
                    {"pada", p.nakshatra.pada},
                    {"degreesInNakshatra", p.nakshatra.degreesInNakshatra},
                    {"completionPercentage", p.nakshatra.completionPercentage},
                    {"endTime", nullptr}};
  j["isRetrograde"] = p.isRetrograde;
  return j;
}

nlohmann::ordered_json toJson(const PlanetaryPositions& p) {
  nlohmann::ordered_json j;
  // GRAHA_KEYS and the positions are paired by index, so both must keep the same graha order. The
  // keys are the ones PlanetaryPositions::at accepts.
  for (int i = 0; i < GRAHA_COUNT; ++i) j[std::string(GRAHA_KEYS[i])] = toJson(p[i]);
  return j;
}

nlohmann::ordered_json toJson(const ChartPlanet& p) {
  nlohmann::ordered_json j;
  j["planet"] = p.planet;
  j["longitude"] = p.longitude;
  j["rashi"] = toJson(p.rashi);
  j["degreeInRashi"] = p.degreeInRashi;
  j["house"] = p.house;
  j["isRetrograde"] = p.isRetrograde;
  return j;
}

// Writes each planet twice, once in the planets array, which keeps chart order, and once under its
// name in byPlanet for direct access.
nlohmann::ordered_json toJson(const RashiChart& c) {
  nlohmann::ordered_json j;
  j["divisional"] = c.divisional;
  j["lagna"] = toJson(c.lagna);
  j["bhava"] = toJson(c.bhava);
  nlohmann::ordered_json planets = nlohmann::ordered_json::array();
  nlohmann::ordered_json byPlanet = nlohmann::ordered_json::object();
  for (const auto& p : c.planets) {
    planets.push_back(toJson(p));
    // If two entries shared a name, the later one would replace the earlier one here, while the
    // array would still hold both.
    byPlanet[p.planet] = toJson(p);
  }
  // Both locals are finished with at this point, so moving them avoids a deep copy of the nested
  // values.
  j["planets"] = std::move(planets);
  j["byPlanet"] = std::move(byPlanet);
  return j;
}

// Unlike a RashiChart, this output has just a sign for the lagna, with no longitude, no house
// table and no byPlanet object.
nlohmann::ordered_json toJson(const DivisionalChart& chart) {
  nlohmann::ordered_json j;
  j["divisional"] = chart.divisional;
  j["lagnaRashi"] = toJson(chart.lagnaRashi);
  nlohmann::ordered_json planets = nlohmann::ordered_json::array();
  for (const auto& p : chart.planets) planets.push_back(toJson(p));
  j["planets"] = std::move(planets);
  return j;
}

nlohmann::ordered_json toJson(const DashaPeriod& p) {
  return {{"lord", p.lord}, {"startDate", isoOf(p.startDate)}, {"endDate", isoOf(p.endDate)}};
}

nlohmann::ordered_json toJson(const MahaDasha& m) {
  nlohmann::ordered_json j;
  j["lord"] = m.lord;
  j["startDate"] = isoOf(m.startDate);
  j["endDate"] = isoOf(m.endDate);
  j["years"] = m.years;
  j["antarDashas"] = nlohmann::ordered_json::array();
  // The key lookup returns a reference to the array stored just above, so the push appends in
  // place.
  for (const auto& a : m.antarDashas) j["antarDashas"].push_back(toJson(a));
  return j;
}

nlohmann::ordered_json toJson(const DashaResult& r) {
  nlohmann::ordered_json j;
  j["currentMahaDashaLord"] = r.currentMahaDashaLord;
  j["currentIndex"] = r.currentIndex;
  j["mahaDashas"] = nlohmann::ordered_json::array();
  for (const auto& m : r.mahaDashas) j["mahaDashas"].push_back(toJson(m));
  return j;
}

// Follows the layout of the MahaDasha output, with a yogini name ahead of the lord at both levels.
// The periods are built inline, so a change to the shape of the MahaDasha or DashaPeriod overloads
// has to be repeated here by hand.
nlohmann::ordered_json toJson(const YoginiResult& r) {
  nlohmann::ordered_json j;
  j["currentYogini"] = r.currentYogini;
  j["currentIndex"] = r.currentIndex;
  j["mahaDashas"] = nlohmann::ordered_json::array();
  for (const auto& m : r.mahaDashas) {
    nlohmann::ordered_json d;
    d["yogini"] = m.yogini;
    d["lord"] = m.lord;
    d["startDate"] = isoOf(m.startDate);
    d["endDate"] = isoOf(m.endDate);
    d["years"] = m.years;
    d["antarDashas"] = nlohmann::ordered_json::array();
    for (const auto& a : m.antarDashas)
      d["antarDashas"].push_back(
          {{"yogini", a.yogini}, {"lord", a.lord}, {"startDate", isoOf(a.startDate)}, {"endDate", isoOf(a.endDate)}});
    // d is created afresh on each pass, so it can be moved from without affecting the next period.
    j["mahaDashas"].push_back(std::move(d));
  }
  return j;
}

namespace {
// Shared by the Chara and Narayan overloads so that their periods keep one shape. These periods
// are flat: they carry years but no antarDashas.
nlohmann::ordered_json signPeriodsJson(const std::vector<SignPeriod>& periods) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& p : periods)
    a.push_back({{"rashi", p.rashi},
                 {"lord", p.lord},
                 {"startDate", isoOf(p.startDate)},
                 {"endDate", isoOf(p.endDate)},
                 {"years", p.years}});
  return a;
}
}  // namespace

nlohmann::ordered_json toJson(const CharaResult& r) {
  nlohmann::ordered_json j;
  j["currentIndex"] = r.currentIndex;
  j["currentRashi"] = r.currentRashi;
  j["mahaDashas"] = signPeriodsJson(r.mahaDashas);
  return j;
}

nlohmann::ordered_json toJson(const NarayanResult& r) {
  nlohmann::ordered_json j;
  j["direction"] = r.direction;
  j["startingRashi"] = r.startingRashi;
  j["currentIndex"] = r.currentIndex;
  j["currentRashi"] = r.currentRashi;
  j["mahaDashas"] = signPeriodsJson(r.mahaDashas);
  return j;
}

}  // namespace kirav::engine
