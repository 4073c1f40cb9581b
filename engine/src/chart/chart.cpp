/*
 * Builds a sidereal chart for an instant and a place. computeChartBase checks the inputs, then
 * works out what does not depend on houses: the frame of angles, the ascendant and the nine graha
 * positions. assembleRashiChart lays a house system over that base, so one base can serve several
 * systems. The nine-element arrays share one index order, Sun, Moon, Mars, Mercury, Jupiter,
 * Venus, Saturn, Rahu, Ketu, and the name and key tables must keep to it.
 */
#include "kirav/engine/chart.hpp"

#include <algorithm>
#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

constexpr std::size_t kMaxEchoedChars = 100;

std::string indexText(int i) { return runtime::numberToString(i); }

GrahaPosition positionOf(int graha, double longitude, bool retrograde, const IndexNamer& nakshatraName,
                         const IndexNamer& rashiName) {
  GrahaPosition p;
  p.planet = std::string(GRAHA_NAMES[graha]);
  // Wrapped first, because the sign, degree and nakshatra below are all read from this stored
  // value.
  p.siderealLongitude = normalizeDegrees(longitude);
  p.rashi.index = rashiIndex(p.siderealLongitude);
  // An empty namer leaves the index itself as the name, in decimal text.
  p.rashi.name = rashiName ? rashiName(p.rashi.index) : indexText(p.rashi.index);
  p.degreeInRashi = degreeInRashi(p.siderealLongitude);
  // The language here cannot affect the name, which the next line replaces.
  p.nakshatra = nakshatraInfo(p.siderealLongitude, "en");
  p.nakshatra.name = nakshatraName ? nakshatraName(p.nakshatra.index) : indexText(p.nakshatra.index);
  p.nakshatra.endTime.reset();
  p.isRetrograde = retrograde;
  return p;
}

}  // namespace

const GrahaPosition& PlanetaryPositions::at(std::string_view key) const {
  for (int i = 0; i < GRAHA_COUNT; ++i)
    if (GRAHA_KEYS[i] == key) return grahas[i];
  throw RangeError("unknown graha key: " + std::string(key.substr(0, kMaxEchoedChars)));
}

NodeMode nodeModeOf(std::string_view nodeType) {
  if (auto mode = nodeModeFromName(nodeType)) return *mode;
  std::string listed;
  for (auto name : NODE_TYPES) listed += (listed.empty() ? "" : ", ") + std::string(name);
  throw PanchangError(
      PanchangErrorCode::InvalidInput,
      "unknown node type \"" + std::string(nodeType.substr(0, kMaxEchoedChars)) + "\"; expected one of " + listed);
}

void checkNodeType(std::string_view nodeType) { (void)nodeModeOf(nodeType); }

PlanetaryPositions computePlanetaryPositions(Instant t, std::string_view ayanamsa, const IndexNamer& nakshatraName,
                                             const IndexNamer& rashiName, std::string_view nodeType) {
  const GrahaLongitudes g = siderealGrahaLongitudes(t, ayanamsa, nodeModeOf(nodeType));
  const double longitudes[9] = {g.Sun, g.Moon, g.Mars, g.Mercury, g.Jupiter, g.Venus, g.Saturn, g.Rahu, g.Ketu};
  // Only the five planets are tested for motion; the Sun and Moon are fixed as direct and both
  // nodes as retrograde, whatever the node type.
  const bool retro[9] = {false,
                         false,
                         isRetrograde(Planet::Mars, t),
                         isRetrograde(Planet::Mercury, t),
                         isRetrograde(Planet::Jupiter, t),
                         isRetrograde(Planet::Venus, t),
                         isRetrograde(Planet::Saturn, t),
                         true,
                         true};
  PlanetaryPositions out;
  for (int i = 0; i < GRAHA_COUNT; ++i)
    out.grahas[i] = positionOf(i, longitudes[i], retro[i], nakshatraName, rashiName);
  return out;
}

// Matches the names taken from GRAHA_NAMES, not the keys that at() takes. The pointer refers into
// this chart, so it must not outlive it; an unknown name gives null, not an exception.
const ChartPlanet* RashiChart::byPlanet(std::string_view name) const {
  for (const auto& p : planets)
    if (p.planet == name) return &p;
  return nullptr;
}

ChartBase computeChartBase(Instant t, const GeoLocation& location, const ChartOptions& options) {
  // These checks come before the astronomy, so a bad option throws before any position is
  // computed.
  validateDate(t);
  validateLocation(location);
  checkAyanamsaType(options.ayanamsa);
  checkNodeType(options.nodeType);
  const LagnaModel lagnaModel = lagnaModelOf(options.lagnaType);
  const LocaleTable& names = localeTable(options.language);
  ChartBase base;
  base.birthDate = t;
  base.location = location;
  base.ayanamsaType = std::string(options.ayanamsa);
  base.lang = std::string(options.language);
  base.nodeType = std::string(options.nodeType);
  base.lagnaType = std::string(options.lagnaType);
  base.frame = lagnaFrame(t, location, options.ayanamsa, lagnaModel);
  base.lagna = lagnaPointOf(base.frame.siderealAscendantDeg, options.language);
  // The sign names come from masaNames, as in lagnaPointOf, so the ascendant and the grahas are
  // named alike.
  base.positions = computePlanetaryPositions(
      t, options.ayanamsa, [&](int i) { return names.nakshatraNames[i]; }, [&](int i) { return names.masaNames[i]; },
      options.nodeType);
  return base;
}

RashiChart assembleRashiChart(const ChartBase& base, std::string_view houseSystem) {
  RashiChart chart;
  chart.lagna = base.lagna;
  chart.bhava = houseTableOf(base.frame, houseSystem, base.lang);
  // Cusps are read back from the finished table, so each graha's house agrees with the table
  // stored in the chart.
  const auto cusps = cuspLongitudes(chart.bhava);
  for (int i = 0; i < GRAHA_COUNT; ++i) {
    const GrahaPosition& g = base.positions[i];
    ChartPlanet& p = chart.planets[i];
    p.planet = g.planet;
    p.longitude = g.siderealLongitude;
    p.rashi = g.rashi;
    p.degreeInRashi = g.degreeInRashi;
    p.house = houseOfLongitude(g.siderealLongitude, cusps);
    p.isRetrograde = g.isRetrograde;
  }
  return chart;
}

RashiChart computeRashiChart(Instant t, const GeoLocation& location, const ChartOptions& options) {
  checkHouseSystem(options.houseSystem);
  return assembleRashiChart(computeChartBase(t, location, options), options.houseSystem);
}

std::vector<int> aspectedHouses(std::string_view graha, int house, std::string_view nodeAspects) {
  if (nodeAspects != "7-only" && nodeAspects != "5-and-9")
    throw PanchangError(PanchangErrorCode::InvalidInput, "nodeAspects must be \"7-only\" or \"5-and-9\", got \"" +
                                                             std::string(nodeAspects.substr(0, kMaxEchoedChars)) +
                                                             "\"");
  // The default also covers the Sun, Moon, Mercury, Venus, the nodes under "7-only" and any
  // unrecognised name, which is not rejected.
  std::vector<int> offsets = {7};
  if (graha == "Mars") offsets = {4, 7, 8};
  if (graha == "Jupiter") offsets = {5, 7, 9};
  if (graha == "Saturn") offsets = {3, 7, 10};
  if ((graha == "Rahu" || graha == "Ketu") && nodeAspects == "5-and-9") offsets = {5, 7, 9};
  std::vector<int> out;
  // Houses are counted inclusively, so offset 1 would be the graha's own house. Mars in house 7
  // gives 10, 1 and 2, which the sort turns into 1, 2, 10.
  for (int k : offsets) out.push_back(((house - 1 + k - 1) % 12 + 12) % 12 + 1);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::map<std::string, std::vector<int>> computeAspects(const RashiChart& chart, std::string_view nodeAspects) {
  return computeAspectsOf(chart.planets, nodeAspects);
}

}  // namespace kirav::engine
