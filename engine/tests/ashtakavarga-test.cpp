#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/techniques-json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

int total(const SignCounts& s) { return std::accumulate(s.begin(), s.end(), 0); }

TEST(Ashtakavarga, EveryRowGivesItsClassicalTotalWhateverTheChart) {
  constexpr int kRowTotals[7] = {48, 49, 39, 54, 56, 52, 39};
  const RashiChart charts[] = {
      fixture::chartInSigns(0, {0, 0, 0, 0, 0, 0, 0, 6, 0}),
      fixture::chartInSigns(4, {9, 2, 7, 9, 11, 10, 3, 5, 11}),
      computeRashiChart(1'000'000'000'000, {28.6139, 77.209, std::nullopt}),
      computeRashiChart(-1'500'000'000'000, {51.5, -0.12, std::nullopt}),
      computeRashiChart(2'200'000'000'000, {-33.9, 151.2, std::nullopt}),
  };
  for (const RashiChart& c : charts) {
    const AshtakavargaResult r = computeAshtakavarga(c, {true});
    for (int g = 0; g < 7; ++g) EXPECT_EQ(total(r.bhinnashtaka[g]), kRowTotals[g]) << GRAHA_NAMES[g];
    EXPECT_EQ(total(r.sarvashtaka), 337);
    ASSERT_TRUE(r.reduced.has_value());
    EXPECT_LE(total(r.reduced->sarvashtaka), 337);
    int sum = 0;
    for (const auto& row : r.reduced->bhinnashtaka) sum += total(row);
    EXPECT_EQ(sum, total(r.reduced->sarvashtaka));
  }
  EXPECT_FALSE(computeAshtakavarga(charts[0]).reduced.has_value());
}

// The bindu table cell by cell against the classical (Parashara) tables: each contributor's
// count in each graha's row, and the Moon's and Venus's rows in full, the two where published
// tables are said to disagree. The figures restate the classical text as we read it.
TEST(Ashtakavarga, TheBinduTableIsTheClassicalOne) {
  constexpr int kCounts[7][8] = {
      {8, 4, 8, 7, 4, 3, 8, 6}, {6, 6, 7, 8, 7, 7, 4, 4}, {5, 3, 7, 4, 4, 4, 7, 5}, {5, 6, 8, 8, 4, 8, 8, 7},
      {9, 5, 7, 8, 8, 6, 4, 9}, {3, 9, 6, 5, 5, 9, 7, 8}, {7, 3, 6, 6, 4, 3, 4, 6},
  };
  for (int g = 0; g < 7; ++g)
    for (int c = 0; c < 8; ++c) {
      const auto& houses = ASHTAKAVARGA_CONTRIBUTIONS[g][c];
      EXPECT_EQ(std::count_if(houses.begin(), houses.end(), [](int h) { return h > 0; }), kCounts[g][c])
          << GRAHA_NAMES[g] << " from contributor " << c;
    }
  using Row = std::array<int, 12>;
  const Row moon[8] = {
      {3, 6, 7, 8, 10, 11},     {1, 3, 6, 7, 10, 11},    {2, 3, 5, 6, 9, 10, 11}, {1, 3, 4, 5, 7, 8, 10, 11},
      {1, 4, 7, 8, 10, 11, 12}, {3, 4, 5, 7, 9, 10, 11}, {3, 5, 6, 11},           {3, 6, 10, 11}};
  const Row venus[8] = {
      {8, 11, 12},       {1, 2, 3, 4, 5, 8, 9, 11, 12}, {3, 5, 6, 9, 11, 12},    {3, 5, 6, 9, 11},
      {5, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 8, 9, 10, 11}, {3, 4, 5, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 8, 9, 11}};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(ASHTAKAVARGA_CONTRIBUTIONS[graha::Moon][c], moon[c]) << "Moon from contributor " << c;
    EXPECT_EQ(ASHTAKAVARGA_CONTRIBUTIONS[graha::Venus][c], venus[c]) << "Venus from contributor " << c;
  }
}

// Every contributor in Mesha: the Sun's row counts, for each house, the columns naming it.
TEST(Ashtakavarga, SunRowWithAllContributorsInOneSignCountsTheColumns) {
  const AshtakavargaResult r = computeAshtakavarga(fixture::chartInSigns(0, {0, 0, 0, 0, 0, 0, 0, 6, 0}));
  const SignCounts expected = {3, 3, 3, 4, 2, 5, 4, 3, 5, 6, 7, 3};
  EXPECT_EQ(r.bhinnashtaka[0], expected);
}

// Worked chart: lagna Simha, Sun Makara, Moon Mithuna, Mars Vrischika, Mercury Makara,
// Jupiter Meena, Venus Kumbha, Saturn Karka. The Sun's row, counted by hand from the table.
TEST(Ashtakavarga, WorkedChartSunRow) {
  const AshtakavargaResult r = computeAshtakavarga(fixture::chartInSigns(4, {9, 2, 7, 9, 11, 10, 3, 5, 11}));
  // Sun (Makara=9): 1,2,4,7,8,9,10,11 -> 9,10,0,3,4,5,6,7
  // Moon (2): 3,6,10,11 -> 4,7,11,0
  // Mars (7): 1,2,4,7,8,9,10,11 -> 7,8,10,1,2,3,4,5
  // Mercury (9): 3,5,6,9,10,11,12 -> 11,1,2,5,6,7,8
  // Jupiter (11): 5,6,9,11 -> 3,4,7,9
  // Venus (10): 6,7,12 -> 3,4,9
  // Saturn (3): 1,2,4,7,8,9,10,11 -> 3,4,6,9,10,11,0,1
  // Lagna (4): 3,4,6,10,11,12 -> 6,7,9,1,2,3
  const SignCounts expected = {3, 4, 3, 6, 6, 3, 4, 6, 2, 5, 3, 3};
  EXPECT_EQ(r.bhinnashtaka[0], expected);
  EXPECT_EQ(total(expected), 48);
}

TEST(Ashtakavarga, TrikonaSubtractsTheLeastOfEachTrine) {
  SignCounts row{};
  row[0] = 4, row[4] = 2, row[8] = 3;  // one trine 4, 2, 3
  row[1] = 5, row[5] = 5, row[9] = 5;  // all equal: all vanish
  const SignCounts out = trikonaReduction(row);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[8], 1);
  EXPECT_EQ(out[1] + out[5] + out[9], 0);
}

TEST(Ashtakavarga, EkadhipatyaCases) {
  struct Case {
    int mesha, vrischika;
    bool meshaOccupied, vrischikaOccupied;
    int wantMesha, wantVrischika;
  } cases[] = {
      {3, 5, true, false, 3, 3},   // empty one above the occupied one takes its value
      {3, 2, true, false, 3, 0},   // empty one at or below it vanishes
      {3, 3, true, false, 3, 0},   //
      {2, 5, false, true, 0, 5},   // the other way round
      {3, 5, false, false, 3, 3},  // both empty, unequal: both the smaller
      {4, 4, false, false, 0, 0},  // both empty, equal: both vanish
      {3, 5, true, true, 3, 5},    // both occupied: untouched
      {0, 5, false, false, 0, 5},  // a zero leaves the pair alone
  };
  for (const Case& c : cases) {
    SignCounts row{};
    row[0] = c.mesha, row[7] = c.vrischika;
    std::array<bool, 12> occupied{};
    occupied[0] = c.meshaOccupied, occupied[7] = c.vrischikaOccupied;
    const SignCounts out = ekadhipatyaReduction(row, occupied);
    EXPECT_EQ(out[0], c.wantMesha) << c.mesha << "/" << c.vrischika;
    EXPECT_EQ(out[7], c.wantVrischika) << c.mesha << "/" << c.vrischika;
  }
}

TEST(Ashtakavarga, JsonNamesEveryRowAndTheReducedTables) {
  const auto j = toJson(computeAshtakavarga(fixture::chartInSigns(0, {0, 1, 2, 3, 4, 5, 6, 7, 1}), {true}));
  EXPECT_EQ(j["sarvashtaka"].size(), 12u);
  EXPECT_EQ(j["bhinnashtaka"].size(), 7u);
  EXPECT_TRUE(j["bhinnashtaka"].contains("Saturn"));
  EXPECT_TRUE(j["reduced"]["bhinnashtaka"].contains("Sun"));
}

}  // namespace
}  // namespace kirav::engine
