/*
 * Checks the divisional chart rules against tables written out here, then the charts, houses and
 * highlights built on those rules. The first tests take single longitudes through placeIn and
 * compare sign and degree in the middle of each part, near its edges and on exact boundaries.
 * Later tests derive whole charts from one hand-made D1, so their expected values follow from nine
 * known longitudes. The remaining tests cover the catalogue of definitions and the texts for
 * unknown ids.
 */
#include "kirav/engine/vargas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

// The rules are split between two functions with separate id lists. Ids outside the engine's list
// go to the additional rule, which throws for those it does not know either.
VargaPlace placeIn(std::string_view id, double longitude) {
  for (auto e : ENGINE_DIVISIONAL_IDS)
    if (e == id) return engineVargaPlace(id, longitude);
  return additionalVargaPlace(id, longitude);
}

// The classical tables, written out independently of the engine: the part boundaries of a
// sign (upper bounds) and the sign a part maps to.
struct Classical {
  std::string_view id;
  // Returns the upper edge of each part in degrees within the sign, ascending and ending at 30. It
  // takes the sign because the D30 parts differ between odd and even signs.
  std::vector<double> (*bounds)(int sign);
  int (*sign)(int natal, int part);
};

std::vector<double> equalBounds(int n) {
  std::vector<double> b;
  for (int j = 1; j <= n; ++j) b.push_back(30.0 * j / n);
  return b;
}

// Signs and parts count from 0, so s % 2 == 0 selects the traditionally odd signs, beginning with
// Mesha. In D2, the first half of an odd sign and the second half of an even one give 4, and the
// other halves give 3.
const Classical kClassical[] = {
    {"D2", [](int) { return equalBounds(2); }, [](int s, int j) { return (s % 2 == 0) == (j == 0) ? 4 : 3; }},
    {"D3", [](int) { return equalBounds(3); }, [](int s, int j) { return (s + 4 * j) % 12; }},
    {"D7", [](int) { return equalBounds(7); }, [](int s, int j) { return (s + (s % 2 == 0 ? 0 : 6) + j) % 12; }},
    // The navamsas run on continuously from Mesha: part j of sign s is navamsa 9s + j.
    {"D9", [](int) { return equalBounds(9); }, [](int s, int j) { return (9 * s + j) % 12; }},
    {"D10", [](int) { return equalBounds(10); }, [](int s, int j) { return (s + (s % 2 == 0 ? 0 : 8) + j) % 12; }},
    {"D12", [](int) { return equalBounds(12); }, [](int s, int j) { return (s + j) % 12; }},
    {"D30",
     [](int s) {
       // The parts are unequal: 5, 5, 8, 7 and 5 degrees wide in odd signs, and the same widths in
       // reverse order in even signs.
       return s % 2 == 0 ? std::vector<double>{5, 10, 18, 25, 30} : std::vector<double>{5, 12, 20, 25, 30};
     },
     [](int s, int j) {
       static constexpr int kOdd[] = {0, 10, 8, 2, 6};   // Mars, Saturn, Jupiter, Mercury, Venus
       static constexpr int kEven[] = {1, 5, 11, 9, 7};  // Venus, Mercury, Jupiter, Saturn, Mars
       return s % 2 == 0 ? kOdd[j] : kEven[j];
     }},
    {"D4", [](int) { return equalBounds(4); }, [](int s, int j) { return (s + 3 * j) % 12; }},
    {"D16", [](int) { return equalBounds(16); },
     [](int s, int j) {
       // The start depends on s % 3, that is, on whether the sign is movable, fixed or dual.
       // Vrishabha (1) starts at 4, so its part 10 gives (4 + 10) % 12 = 2.
       return ((s % 3 == 0 ? 0 : s % 3 == 1 ? 4 : 8) + j) % 12;
     }},
    {"D20", [](int) { return equalBounds(20); },
     [](int s, int j) {
       // Uses the same three groups as D16, but fixed signs start at 8 and dual signs at 4, the
       // reverse of D16 and D45.
       return ((s % 3 == 0 ? 0 : s % 3 == 1 ? 8 : 4) + j) % 12;
     }},
    {"D24", [](int) { return equalBounds(24); }, [](int s, int j) { return ((s % 2 == 0 ? 4 : 3) + j) % 12; }},
    {"D27", [](int) { return equalBounds(27); },
     [](int s, int j) {
       static constexpr int kByElement[] = {0, 3, 6, 9};  // fire, earth, air, water
       // Signs of one element lie four apart, so s % 4 picks the start. Kanya (5) is an earth
       // sign: its part 10 gives (3 + 10) % 12 = 1.
       return (kByElement[s % 4] + j) % 12;
     }},
    {"D40", [](int) { return equalBounds(40); }, [](int s, int j) { return ((s % 2 == 0 ? 0 : 6) + j) % 12; }},
    {"D45", [](int) { return equalBounds(45); },
     [](int s, int j) {
       return ((s % 3 == 0 ? 0 : s % 3 == 1 ? 4 : 8) + j) % 12;
     }},
    {"D60", [](int) { return equalBounds(60); }, [](int, int j) { return j % 12; }},
};

TEST(Vargas, EveryRuleMatchesTheClassicalTableAroundEveryPartBoundary) {
  int checked = 0;
  for (const auto& c : kClassical)
    for (int s = 0; s < 12; ++s) {
      const auto bounds = c.bounds(s);
      double lower = 0;
      for (int j = 0; j < static_cast<int>(bounds.size()); ++j) {
        const double upper = bounds[j];
        // One point just inside each edge and one in the middle. The edges themselves are left to
        // later tests, where rounding decides the part.
        const double points[] = {30.0 * s + lower + 1e-9, 30.0 * s + (lower + upper) / 2, 30.0 * s + upper - 1e-9};
        for (double l : points) {
          const VargaPlace p = placeIn(c.id, l);
          EXPECT_EQ(p.sign, c.sign(s, j)) << c.id << " at " << l;
          // The position inside the varga sign grows through the part from 0 to 30.
          const double expected = (l - 30.0 * s - lower) / (upper - lower) * 30.0;
          EXPECT_NEAR(p.degree, expected, 1e-6) << c.id << " at " << l;
          ++checked;
        }
        // The next part begins where this one ends, which also holds for the unequal D30 parts.
        lower = upper;
      }
    }
  // Guards against loops that silently run empty. The 15 tables hold 284 parts per sign, which
  // makes 10224 points.
  EXPECT_GT(checked, 3000);
}

// Rounding near a boundary must not give a degree of 30 or a longitude that falls in a different
// sign from the reported one. The grid steps by a quarter degree and includes 360 itself, at the
// end of the last sign.
TEST(Vargas, PlacesStayInsideTheirSignAtExactAndAdjacentBoundaries) {
  std::vector<std::string_view> ids(ENGINE_DIVISIONAL_IDS.begin(), ENGINE_DIVISIONAL_IDS.end());
  ids.insert(ids.end(), additionalDivisionalIds.begin(), additionalDivisionalIds.end());
  for (auto id : ids)
    for (int s = 0; s < 12; ++s)
      for (int j = 0; j <= 120; ++j) {
        const double b = 30.0 * s + 30.0 * j / 120.0;
        // Takes the boundary, the closest representable double on either side of it, and points
        // slightly further out.
        for (double l : {b, std::nextafter(b, -1.0), std::nextafter(b, 400.0), b - 1e-12, b + 1e-12}) {
          // Only the points just below 0 are dropped, at the very first boundary.
          if (l < 0) continue;
          const VargaPlace p = placeIn(id, l);
          ASSERT_GE(p.degree, 0.0) << id << " " << l;
          ASSERT_LT(p.degree, 30.0) << id << " " << l;
          ASSERT_EQ(rashiIndex(p.longitude), p.sign) << id << " " << l;
          // Exact equality is intended: the longitude has to be this very sum, with no rounding of
          // its own.
          ASSERT_EQ(p.longitude, 30.0 * p.sign + p.degree) << id << " " << l;
        }
      }
}

TEST(Vargas, NamedPointsOfTheClassicalRules) {
  // A boundary belongs to the part it opens: in D2, 15.0 is already the second part and gives 3,
  // while 14.999 is still the first and gives 4. Signs count from 0, so 3 is Karka.
  struct Case {
    const char* id;
    double longitude;
    int sign;
  } cases[] = {
      {"D2", 15.0, 3},                               // second hora of Mesha: Karka
      {"D2", 14.999, 4},                             // first hora: Simha
      {"D2", 30.0, 3},                               // first hora of an even sign: Karka
      {"D9", 30.0, 9},                               // 0 Vrishabha: fixed, ninth from itself (Makara)
      {"D9", 60.0, 6},                               // 0 Mithuna: dual, fifth (Tula)
      {"D9", 29.9999, 8},                            // last navamsa of Mesha: Dhanus
      {"D30", 5.0, 10},                              // 5 degrees of an odd sign: second part (Kumbha)
      {"D30", 42.0, 11},                             // 12 degrees of an even sign: third part (Meena)
      {"D30", 359.9999, 7},                          // the last part of Meena: Vrischika
      {"D60", 0.5, 1},                               // 0 30' in any sign: Vrishabha
      {"D60", 150.5, 1},        {"D60", 29.75, 11},  // 29 45': Meena
      {"D60", 359.75, 11},      {"D4", 100.0, 6},    // 10 Karka: part 1, step 3 (Tula)
      {"D12", 359.9999999, 10},                      // last part of Meena: Kumbha
      {"D10", 33.0, 10},                             // even sign starts from the ninth: part 1 of Vrishabha
  };
  for (const auto& c : cases) EXPECT_EQ(placeIn(c.id, c.longitude).sign, c.sign) << c.id << " " << c.longitude;
}

TEST(Vargas, GenericRuleTakesTheExactBoundaryOfEveryPart) {
  for (auto id : additionalDivisionalIds) {
    // The number in the id is the count of parts, so D27 gives 27.
    int n = std::stoi(std::string(id.substr(1)));
    for (int s = 0; s < 12; ++s)
      for (int j = 0; j < n; ++j) {
        // The longitude as a caller would compute it, with its rounding.
        const double l = 30.0 * s + 30.0 * j / n;
        const VargaPlace p = additionalVargaPlace(id, l);
        // Half a part further on, far from any boundary, so its sign is reliable for the
        // comparison.
        const VargaPlace mid = additionalVargaPlace(id, l + 15.0 / n);
        EXPECT_EQ(p.sign, mid.sign) << id << " sign " << s << " part " << j;
        EXPECT_LT(p.degree, 1e-9) << id << " sign " << s << " part " << j;
      }
  }
}

// Each entry point lists only the ids it accepts: seven for the engine rule, eight for the
// additional one, and all of these plus D1 for chart selection. That is why D60 is refused by
// computeDivisionalChart although another function knows it.
TEST(Vargas, UnknownIdsAreRejectedWithTheListOfKnownOnes) {
  auto message = [](auto f) -> std::string {
    try {
      f();
    } catch (const PanchangError& e) {
      return std::string(e.codeText()) + ": " + e.what();
    }
    return "";
  };
  EXPECT_EQ(message([] { engineVargaPlace("D1", 0); }),
            "INVALID_INPUT: unknown divisional \"D1\"; expected one of D2, D3, D7, D9, D10, D12, D30");
  EXPECT_EQ(message([] { engineVargaPlace("D4", 0); }),
            "INVALID_INPUT: unknown divisional \"D4\"; expected one of D2, D3, D7, D9, D10, D12, D30");
  EXPECT_EQ(message([] { additionalVargaPlace("D9", 0); }),
            "INVALID_INPUT: unknown divisional \"D9\"; expected one of D4, D16, D20, D24, D27, D40, D45, D60");
  EXPECT_EQ(message([] {
              computeSelectedJyotishChart({0, 0, 0}, "D5");
            }),
            "INVALID_INPUT: unknown divisional \"D5\"; expected one of D1, D2, D3, D4, D7, D9, D10, D12, D16, D20, "
            "D24, D27, D30, D40, D45, D60");
  EXPECT_EQ(message([] {
              computeDivisionalChart(0, {0, 0, std::nullopt}, "D60");
            }),
            "INVALID_INPUT: unknown divisional \"D60\"; expected one of D2, D3, D7, D9, D10, D12, D30");
}

TEST(Vargas, CatalogueListsSixteenChartsInOrderWithTheirTexts) {
  const char* ids[] = {"D1",  "D2",  "D3",  "D4",  "D7",  "D9",  "D10", "D12",
                       "D16", "D20", "D24", "D27", "D30", "D40", "D45", "D60"};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(jyotishVargaDefinitions[i].id, ids[i]);
    EXPECT_FALSE(jyotishVargaDefinitions[i].introduction.empty());
    EXPECT_FALSE(jyotishVargaDefinitions[i].reference.empty());
  }
  EXPECT_EQ(findVargaDefinition("D9")->name, "Navamsa");
  EXPECT_EQ(findVargaDefinition("D9")->description, "Marriage and partnership");
  EXPECT_EQ(findVargaDefinition("D40")->introduction,
            "Traditionally read for the mother\u2019s family and inherited influences.");
  EXPECT_TRUE(findVargaDefinition("D40")->reference.ends_with("Accurate birth time is essential."));
  EXPECT_TRUE(findVargaDefinition("D45")->reference.ends_with("Accurate birth time is essential."));
  EXPECT_TRUE(findVargaDefinition("D60")->reference.ends_with("Small birth-time changes can alter placements."));
  // A lookup in the catalogue reports an unknown id with a null pointer, where the chart functions
  // throw.
  EXPECT_EQ(findVargaDefinition("D8"), nullptr);
}

// A hand-made D1: lagna 10 degrees Karka, grahas at chosen longitudes.
RashiChart fixtureChart() {
  RashiChart c;
  c.lagna.siderealLongitude = 100.0;
  c.lagna.rashi = {3, "Karka"};
  // The first and fourth share Karka with the lagna, and 359.75 lies in the last half degree of
  // Meena, which is the last D60 part.
  const double longitudes[9] = {100.0, 15.0, 45.0, 110.0, 250.0, 300.5, 359.75, 20.0, 200.0};
  for (int i = 0; i < 9; ++i) {
    ChartPlanet& p = c.planets[i];
    p.planet = std::string(GRAHA_NAMES[i]);
    p.longitude = longitudes[i];
    p.rashi = {rashiIndex(longitudes[i]), std::string(rashiNames[rashiIndex(longitudes[i])])};
    p.degreeInRashi = degreeInRashi(longitudes[i]);
    // Houses count from Karka (3), so a graha at 15 degrees, in sign 0, is in house (0 - 3 + 12) %
    // 12 + 1 = 10.
    p.house = (p.rashi.index - 3 + 12) % 12 + 1;
    p.isRetrograde = i >= 7 || i == 6;
  }
  return c;
}

TEST(Vargas, DerivedChartMapsLagnaAndGrahasAndCountsHousesFromTheVargaLagna) {
  const RashiChart d1 = fixtureChart();
  const DivisionalChart d4 = computeAdditionalDivisionalChart(d1, "D4");
  EXPECT_EQ(d4.divisional, "D4");
  EXPECT_EQ(d4.lagnaRashi.index, 6);  // 10 Karka -> Tula
  EXPECT_EQ(d4.lagnaRashi.name, "Tula");
  for (int i = 0; i < 9; ++i) {
    const VargaPlace v = additionalVargaPlace("D4", d1.planets[i].longitude);
    EXPECT_EQ(d4.planets[i].planet, GRAHA_NAMES[i]);
    EXPECT_EQ(d4.planets[i].rashi.index, v.sign);
    EXPECT_EQ(d4.planets[i].rashi.name, rashiNames[v.sign]);
    // Houses are counted again from the D4 lagna, Tula (6), not carried over from D1. The graha at
    // 15 degrees moves to sign 6 and so from house 10 to house 1.
    EXPECT_EQ(d4.planets[i].house, (v.sign - 6 + 12) % 12 + 1);
    EXPECT_EQ(d4.planets[i].isRetrograde, d1.planets[i].isRetrograde);
  }
  const DivisionalChart d60 = computeAdditionalDivisionalChart(d1, "D60");
  EXPECT_EQ(d60.planets[graha::Saturn].rashi.name, "Meena");  // 29 45' of Meena
  EXPECT_EQ(toJson(d60)["planets"].size(), 9u);
}

TEST(Vargas, WholeSignHousesStartAtTheLagnaSignAndHoldTheirPlacements) {
  const RashiChart d1 = fixtureChart();
  const auto houses = getWholeSignHouses(d1);
  EXPECT_TRUE(houses[0].isLagna);
  EXPECT_FALSE(houses[1].isLagna);
  for (int h = 0; h < 12; ++h) {
    EXPECT_EQ(houses[h].house, h + 1);
    EXPECT_EQ(houses[h].rashi.index, (3 + h) % 12);
    for (const auto& p : houses[h].planets) EXPECT_EQ(p.house, h + 1);
  }
  // Placements within a house keep the order of the chart's planets array.
  ASSERT_EQ(houses[0].planets.size(), 2u);  // Sun and Mercury in Karka
  EXPECT_EQ(houses[0].planets[0].planet, "Sun");
  EXPECT_EQ(houses[0].planets[1].planet, "Mercury");
}

TEST(Vargas, HighlightsNameTheLagnaLordAndTheGrahasKeepingTheirD1Sign) {
  const RashiChart d1 = fixtureChart();
  const ChartHighlights h1 = getChartHighlights(d1);
  ASSERT_TRUE(h1.lagnaLord);
  EXPECT_EQ(h1.lagnaLord->planet, "Moon");  // Karka's lord
  EXPECT_FALSE(h1.sameSignAsD1);

  // The variable d12 holds the D4 chart. Its lagna moves from Karka to Tula, so the lord changes
  // as well.
  const DivisionalChart d12 = computeAdditionalDivisionalChart(d1, "D4");
  const ChartHighlights h = getChartHighlights(d12, &d1);
  EXPECT_EQ(h.lagnaLord->planet, "Venus");  // Tula's lord
  ASSERT_TRUE(h.sameSignAsD1);
  std::vector<std::string> expected;
  for (int i = 0; i < 9; ++i)
    if (d12.planets[i].rashi.index == d1.planets[i].rashi.index) expected.push_back(d12.planets[i].planet);
  EXPECT_EQ(*h.sameSignAsD1, expected);
  // Without a D1 to compare against, the list is absent rather than empty.
  EXPECT_FALSE(getChartHighlights(d12).sameSignAsD1);
}

TEST(Vargas, SelectedD1IsTheGivenChartItselfAndDerivedIdsComeFromIt) {
  auto d1 = std::make_shared<const RashiChart>(fixtureChart());
  const SelectedChart same = computeSelectedJyotishChart({0, 10, 10}, "D1", d1);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const RashiChart>>(same));
  // Comparing pointers shows that the caller's chart is handed back without a copy, whereas
  // derived charts are returned by value.
  EXPECT_EQ(std::get<std::shared_ptr<const RashiChart>>(same).get(), d1.get());
  const SelectedChart d45 = computeSelectedJyotishChart({0, 10, 10}, "D45", d1);
  ASSERT_TRUE(std::holds_alternative<DivisionalChart>(d45));
  EXPECT_EQ(std::get<DivisionalChart>(d45).lagnaRashi.index,
            computeAdditionalDivisionalChart(*d1, "D45").lagnaRashi.index);
  EXPECT_EQ(getChartLagnaRashi(*d1).index, 3);
}

}  // namespace
}  // namespace kirav::engine
