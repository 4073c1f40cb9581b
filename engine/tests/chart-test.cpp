/*
 * Builds charts for a fixed birth instant and place, and checks them against the helpers they
 * should agree with: sign from longitude, house from the cusps, names from the locale tables.
 * Planetary positions are tested on their own for the three node types, and aspects on a chart
 * filled in by hand so that the houses are known. The last tests pin the error texts and the field
 * order of the JSON.
 */
#include "kirav/engine/chart.hpp"
#include "panchang-failure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kBirth = 1'000'000'000'000;  // 2001-09-09T01:46:40Z
// Latitude, longitude and elevation, the last left unset.
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

TEST(Chart, RashiChartPlacesEveryGrahaInItsSignAndHouse) {
  for (auto system : HOUSE_SYSTEMS) {
    // The options are, in order, ayanamsa, language, node type and house system.
    const RashiChart c = computeRashiChart(kBirth, kDelhi, {"lahiri", "en", "mean", system});
    EXPECT_EQ(c.divisional, "D1");
    EXPECT_EQ(c.bhava.system, system);
    const auto cusps = cuspLongitudes(c.bhava);
    for (int i = 0; i < 9; ++i) {
      const ChartPlanet& p = c.planets[i];
      EXPECT_EQ(p.planet, GRAHA_NAMES[i]);
      // Compares addresses: byPlanet points into the chart's own planets, so the pointer is good
      // only while that chart lives.
      EXPECT_EQ(c.byPlanet(p.planet), &p);
      EXPECT_EQ(p.rashi.index, rashiIndex(p.longitude));
      EXPECT_EQ(p.rashi.name, rashiNames[p.rashi.index]);
      EXPECT_EQ(p.house, houseOfLongitude(p.longitude, cusps));
      if (system == std::string_view("whole-sign")) {
        // Counts signs from the lagna, which is house 1. With the lagna in sign 4 and a graha in
        // sign 2, (2 - 4 + 12) % 12 + 1 = 11; the + 12 keeps the remainder from going negative.
        EXPECT_EQ(p.house, (p.rashi.index - c.lagna.rashi.index + 12) % 12 + 1);
      }
    }
    // An unknown name gives null here, while the at() of the positions throws.
    EXPECT_EQ(c.byPlanet("Pluto"), nullptr);
  }
}

TEST(Chart, NodesAreOppositeAndRetrogradeAndLuminariesNeverAre) {
  for (auto node : {"mean", "true"})
    for (int d = 0; d < 400; d += 37) {
      // The LL is needed from the first step on: 37 days are 3,196,800,000 ms, more than a 32-bit
      // int holds.
      const PlanetaryPositions p = computePlanetaryPositions(kBirth + d * 86'400'000LL, "lahiri", {}, {}, node);
      // Ketu minus Rahu is 180 or -180 depending on which one has passed 0; adding 360 and taking
      // fmod turns both into 180.
      EXPECT_NEAR(std::fmod(p.at("ketu").siderealLongitude - p.at("rahu").siderealLongitude + 360.0, 360.0), 180.0,
                  1e-9);
      EXPECT_TRUE(p.at("rahu").isRetrograde);
      EXPECT_TRUE(p.at("ketu").isRetrograde);
      EXPECT_FALSE(p.at("sun").isRetrograde);
      EXPECT_FALSE(p.at("moon").isRetrograde);
    }
  const PlanetaryPositions mean = computePlanetaryPositions(kBirth, "lahiri", {}, {}, "mean");
  const PlanetaryPositions truth = computePlanetaryPositions(kBirth, "lahiri", {}, {}, "true");
  // The node type must change Rahu and leave Mars exactly as it was.
  EXPECT_NE(mean.at("rahu").siderealLongitude, truth.at("rahu").siderealLongitude);
  EXPECT_EQ(mean.at("mars").siderealLongitude, truth.at("mars").siderealLongitude);
}

TEST(Chart, TheOsculatingNodeStaysWithinItsPeriodicTermsOfTheOthers) {
  double largestFromTrue = 0;
  for (int d = 0; d < 400; d += 3) {
    const Instant t = kBirth + d * 86'400'000LL;
    const double osculating = computePlanetaryPositions(t, "lahiri", {}, {}, "osculating").at("rahu").siderealLongitude;
    const double mean = computePlanetaryPositions(t, "lahiri", {}, {}, "mean").at("rahu").siderealLongitude;
    const double truth = computePlanetaryPositions(t, "lahiri", {}, {}, "true").at("rahu").siderealLongitude;
    // The osculating node swings up to about 1.9 degrees about the mean one; the one-term true
    // node follows the largest swing and leaves up to about 40' of the rest.
    EXPECT_LT(std::fabs(std::remainder(osculating - mean, 360.0)), 2.0);
    // The shortest arc, so a pair on either side of 0 degrees does not count as nearly 360 apart.
    largestFromTrue = std::fmax(largestFromTrue, std::fabs(std::remainder(osculating - truth, 360.0)));
  }
  EXPECT_LT(largestFromTrue, 0.7);
  // The lower bound shows that "osculating" is a node of its own: if it fell back to the true
  // node, the largest difference would be 0.
  EXPECT_GT(largestFromTrue, 0.3);
  // Each listed name must convert to a mode and back unchanged; a name missing from the lookup
  // would leave the optional empty. Matching is case-sensitive, as the next check shows.
  for (auto name : NODE_TYPES) EXPECT_EQ(nodeModeName(*nodeModeFromName(name)), name);
  EXPECT_FALSE(nodeModeFromName("True"));
  EXPECT_EQ(computeRashiChart(kBirth, kDelhi, {"lahiri", "en", "osculating", "whole-sign"}).planets[7].planet, "Rahu");
}

TEST(Chart, NamesComeFromTheGivenFunctionsOrTheIndex) {
  // With no name functions passed, the names are the indices written as decimal text.
  const PlanetaryPositions bare = computePlanetaryPositions(kBirth);
  EXPECT_EQ(bare[0].rashi.name, std::to_string(bare[0].rashi.index));
  EXPECT_EQ(bare[0].nakshatra.name, std::to_string(bare[0].nakshatra.index));
  EXPECT_FALSE(bare[0].nakshatra.endTime);
  const ChartBase hi = computeChartBase(kBirth, kDelhi, {"lahiri", "hi", "mean", "whole-sign"});
  // The sign names of a language are read from its masaNames list, indexed by sign.
  EXPECT_EQ(hi.positions[graha::Sun].rashi.name, localeTable("hi").masaNames[hi.positions[graha::Sun].rashi.index]);
  EXPECT_EQ(hi.lagna.rashi.name, localeTable("hi").masaNames[hi.lagna.rashi.index]);
  EXPECT_EQ(hi.lang, "hi");
  EXPECT_THROW(bare.at("pluto"), RangeError);
}

TEST(Chart, AspectsCountFromTheGrahasHouse) {
  // Only names and houses are filled in, so the aspects must follow from these two alone.
  RashiChart c;
  // In the order of GRAHA_NAMES: Rahu is in house 5 and Ketu opposite in 11.
  const int houses[9] = {1, 12, 10, 6, 3, 7, 11, 5, 11};
  for (int i = 0; i < 9; ++i) {
    c.planets[i].planet = std::string(GRAHA_NAMES[i]);
    c.planets[i].house = houses[i];
  }
  const auto plain = computeAspects(c);
  // The graha's own house counts as the first, so the nth from house h is (h + n - 2) % 12 + 1.
  // The 7th from 1 is 7, and the 4th from 10 is 12 % 12 + 1 = 1. The lists are in ascending order,
  // not in order of aspect.
  EXPECT_EQ(plain.at("Sun"), (std::vector<int>{7}));
  EXPECT_EQ(plain.at("Moon"), (std::vector<int>{6}));
  EXPECT_EQ(plain.at("Mars"), (std::vector<int>{1, 4, 5}));      // 4th, 7th, 8th from the 10th
  EXPECT_EQ(plain.at("Jupiter"), (std::vector<int>{7, 9, 11}));  // 5th, 7th, 9th from the 3rd
  EXPECT_EQ(plain.at("Saturn"), (std::vector<int>{1, 5, 8}));    // 3rd, 7th, 10th from the 11th
  EXPECT_EQ(plain.at("Rahu"), (std::vector<int>{11}));
  const auto nodes = computeAspects(c, "5-and-9");
  // From house 5 the 5th, 7th and 9th are 9, 11 and 1. The option adds to the nodes and must not
  // change Mars, checked below.
  EXPECT_EQ(nodes.at("Rahu"), (std::vector<int>{1, 9, 11}));
  EXPECT_EQ(nodes.at("Ketu"), (std::vector<int>{3, 5, 7}));
  EXPECT_EQ(nodes.at("Mars"), plain.at("Mars"));
  EXPECT_EQ(failure([&] { computeAspects(c, "all"); }),
            "INVALID_INPUT: nodeAspects must be \"7-only\" or \"5-and-9\", got \"all\"");
}

TEST(Chart, BadInputGetsTheExactErrors) {
  // 2101-01-01T00:00:00Z, the first instant past the accepted years.
  const Instant y2101 = 4'133'980'800'000;
  struct Case {
    Instant t;
    ChartOptions options;
    const char* expected;
  } cases[] = {
      {y2101, {}, "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 2101"},
      {kBirth,
       {"lahiri", "en", "apparent", "whole-sign"},
       "INVALID_INPUT: unknown node type \"apparent\"; expected one of mean, true, osculating"},
      {kBirth,
       {"lahiri", "en", "mean", "campanus"},
       "INVALID_INPUT: unknown house system \"campanus\"; expected one of whole-sign, equal, placidus-kp"},
      {kBirth, {"yukteshwar", "en", "mean", "equal"}, "INVALID_AYANAMSA: Unknown ayanamsa type: yukteshwar"},
  };
  // Each row has a single bad value, so the expected text does not depend on which check runs
  // first.
  for (const auto& c : cases) EXPECT_EQ(failure([&] { computeRashiChart(c.t, kDelhi, c.options); }), c.expected);
  EXPECT_EQ(failure([] {
              // -600.0 must appear as "-600" in the message, with no decimals.
              computeRashiChart(kBirth, {0, 0, -600.0});
            }),
            "INVALID_ELEVATION: Elevation must be >= -500 meters, got -600");
}

TEST(Chart, JsonKeepsTheRecordFieldOrder) {
  const RashiChart c = computeRashiChart(kBirth, kDelhi);
  const auto j = toJson(c);
  std::vector<std::string> keys;
  // Iteration follows the order in which the fields were written, so moving a field in toJson
  // fails here.
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"divisional", "lagna", "bhava", "planets", "byPlanet"}));
  keys.clear();
  for (const auto& [k, v] : j["planets"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"planet", "longitude", "rashi", "degreeInRashi", "house", "isRetrograde"}));
  EXPECT_EQ(j["bhava"]["houses"].size(), 12u);
  // byPlanet repeats the full entry of the planets list under the graha's name.
  EXPECT_EQ(j["byPlanet"]["Ketu"], j["planets"][8]);
  const auto positions = toJson(computePlanetaryPositions(kBirth));
  // An end time that was not computed is written as null.
  EXPECT_TRUE(positions["moon"]["nakshatra"]["endTime"].is_null());
  EXPECT_EQ(positions.size(), 9u);
}

}  // namespace
}  // namespace kirav::engine
