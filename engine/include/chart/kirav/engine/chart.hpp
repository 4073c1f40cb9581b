#pragma once
// The natal rashi chart (D1): sidereal graha positions, the lagna, the houses, each graha's
// house, and the classical aspects read from it.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/houses.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locations.hpp"

namespace kirav::engine {

struct GrahaPosition {
  std::string planet;
  double siderealLongitude = 0;
  RashiRef rashi;
  double degreeInRashi = 0;
  NakshatraInfo nakshatra;  // endTime always empty here
  bool isRetrograde = false;
};

// One position per graha, in chart order; keyed access by the lower-case key.
struct PlanetaryPositions {
  std::array<GrahaPosition, 9> grahas;
  const GrahaPosition& operator[](int grahaIndex) const { return grahas[grahaIndex]; }
  // "sun" .. "ketu"; RangeError for anything else.
  const GrahaPosition& at(std::string_view key) const;
};

// Names an index (a nakshatra, a sign); distinct from the almanac's IndexName record, so a unit can
// include both layers.
using IndexNamer = std::function<std::string(int)>;

// nodeType one of NODE_TYPES (INVALID_INPUT otherwise). Name functions default to the index
// as text. No year check: callers validate the instant.
PlanetaryPositions computePlanetaryPositions(Instant t, std::string_view ayanamsa = kDefaultAyanamsa,
                                             const IndexNamer& nakshatraName = {}, const IndexNamer& rashiName = {},
                                             std::string_view nodeType = "mean");

// INVALID_INPUT "unknown node type \"{name}\"; expected one of mean, true, osculating" unless
// `nodeType` is one of NODE_TYPES.
NodeMode nodeModeOf(std::string_view nodeType);
void checkNodeType(std::string_view nodeType);

struct ChartBase {
  Instant birthDate = 0;
  GeoLocation location{0, 0, std::nullopt};
  std::string ayanamsaType;
  std::string lang;
  std::string nodeType;
  std::string lagnaType;  // what the lagna and the houses are computed on (LAGNA_TYPES)
  LagnaPoint lagna;
  PlanetaryPositions positions;
  LagnaFrame frame;  // what the lagna came from, reused for the houses
};

struct ChartPlanet {
  std::string planet;
  double longitude = 0;
  RashiRef rashi;
  double degreeInRashi = 0;
  int house = 1;
  bool isRetrograde = false;
};

struct RashiChart {
  std::string divisional = "D1";
  LagnaPoint lagna;
  HouseTable bhava;
  std::array<ChartPlanet, 9> planets;  // chart order
  // The placement of a graha by name ("Sun" .. "Ketu"), or nullptr.
  const ChartPlanet* byPlanet(std::string_view name) const;
};

struct ChartOptions {
  std::string_view ayanamsa = kDefaultAyanamsa;
  std::string_view language = "en";
  std::string_view nodeType = "mean";
  std::string_view houseSystem = "whole-sign";
  std::string_view lagnaType = kDefaultLagnaType;
};

// Validates instant (1900..2100), location, ayanamsa, node and lagna type; the lagna and positions
// with the language's names.
ChartBase computeChartBase(Instant t, const GeoLocation& location, const ChartOptions& options = {});
// The D1 chart of a base with houses of `houseSystem`.
RashiChart assembleRashiChart(const ChartBase& base, std::string_view houseSystem = "whole-sign");
RashiChart computeRashiChart(Instant t, const GeoLocation& location, const ChartOptions& options = {});

// Graha name -> ascending aspected house numbers. nodeAspects "7-only" (default) or
// "5-and-9" (Rahu and Ketu also aspect the 5th and 9th); INVALID_INPUT otherwise.
std::map<std::string, std::vector<int>> computeAspects(const RashiChart& chart,
                                                       std::string_view nodeAspects = "7-only");
// The same over any placement list that carries houses.
template <class Placement>
std::map<std::string, std::vector<int>> computeAspectsOf(const std::array<Placement, 9>& planets,
                                                         std::string_view nodeAspects = "7-only");
std::vector<int> aspectedHouses(std::string_view graha, int house, std::string_view nodeAspects);

template <class Placement>
std::map<std::string, std::vector<int>> computeAspectsOf(const std::array<Placement, 9>& planets,
                                                         std::string_view nodeAspects) {
  std::map<std::string, std::vector<int>> out;
  for (const auto& p : planets) out[p.planet] = aspectedHouses(p.planet, p.house, nodeAspects);
  return out;
}

}  // namespace kirav::engine
