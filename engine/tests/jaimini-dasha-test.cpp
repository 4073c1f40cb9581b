// The Jaimini sign dashas against their rules. The published worked examples of these
// systems are not at hand, so the figures below are worked by hand from the rules stated in
// jaimini-dasha.hpp, on small charts built for the rule each case shows; the invariants run
// over many random charts.

#include "kirav/engine/jaimini-dasha.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kBirth = 641'523'600'000;   // 1990-05-01T01:00:00Z
constexpr Instant kAsOf = 1'735'689'600'000;  // 2025-01-01T00:00:00Z

// Sign and degree of each graha, chart order (Sun .. Ketu).
JaiminiPlacement placement(int lagna, std::array<std::pair<int, double>, 9> signDegree) {
  JaiminiPlacement p;
  p.lagna = lagna;
  for (int g = 0; g < 9; ++g) p.longitudes[g] = signDegree[g].first * 30 + signDegree[g].second;
  return p;
}

// A Vrishabha lagna: Sun Mesha 16, Moon Karka 6, Mars Kumbha 13, Mercury Mesha 21, Jupiter
// Mithuna 13, Venus Meena 2, Saturn Makara 1, Rahu Makara 18, Ketu Karka 18.
const JaiminiPlacement kChart =
    placement(1, {{{0, 16}, {3, 6}, {10, 13}, {0, 21}, {2, 13}, {11, 2}, {9, 1}, {9, 18}, {3, 18}}});

TEST(JaiminiDasha, YearsOfEachSignCountToItsLord) {
  // By hand: odd-footed signs count forwards to the lord, even-footed backwards; own sign 12;
  // exalted +1, debilitated -1.
  struct Case {
    int sign;
    int years;
    const char* why;
  } cases[] = {
      {0, 10, "Mesha odd-footed, Mars in Kumbha: 10 signs on"},
      {1, 11, "Vrishabha odd-footed, Venus in Meena: 10, exalted +1"},
      {2, 10, "Mithuna odd-footed, Mercury in Mesha: 10"},
      {3, 12, "Karka, the Moon at home"},
      {4, 5, "Simha even-footed, Sun in Mesha: 4 back, exalted +1"},
      {5, 5, "Kanya even-footed, Mercury in Mesha backwards: 5"},
      {6, 6, "Tula odd-footed, Venus in Meena: 5, exalted +1"},
      {7, 8, "Vrischika: Ketu (with the Moon in Karka) beats Mars alone; forwards to Karka: 8"},
      {8, 6, "Dhanus odd-footed, Jupiter in Mithuna: 6"},
      {9, 12, "Makara, Saturn at home"},
      {10, 1, "Kumbha: Saturn and Rahu both in Makara, Rahu further on; backwards: 1"},
      {11, 9, "Meena even-footed, Jupiter in Mithuna backwards: 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(jaiminiSignYears(c.sign, kChart), c.years) << c.why;
  EXPECT_EQ(countingLord(7, kChart), graha::Ketu);
  EXPECT_EQ(countingLord(10, kChart), graha::Rahu);
}

TEST(JaiminiDasha, TheStrongerLordOfVrischikaAndKumbha) {
  // Grahas not named sit in Mithuna at 10 degrees, out of the way.
  auto chart = [](std::initializer_list<std::tuple<int, int, double>> moved) {
    std::array<std::pair<int, double>, 9> at;
    at.fill({2, 10});
    for (auto [g, sign, degree] : moved) at[g] = {sign, degree};
    return placement(0, at);
  };
  struct Case {
    JaiminiPlacement p;
    int sign;
    int lord;
    int years;
    const char* why;
  } cases[] = {
      {chart({{graha::Mars, 7, 5}, {graha::Ketu, 7, 9}, {graha::Rahu, 1, 9}}), 7, graha::Mars, 12, "both at home: 12"},
      {chart({{graha::Mars, 7, 5}, {graha::Ketu, 9, 9}, {graha::Rahu, 3, 9}}), 7, graha::Ketu, 2,
       "Mars at home: count to Ketu in Makara, 2 on"},
      {chart({{graha::Saturn, 4, 5}, {graha::Rahu, 10, 9}, {graha::Ketu, 4, 9}}), 10, graha::Saturn, 6,
       "Rahu at home: count to Saturn in Simha, 6 back"},
      {chart({{graha::Mars, 5, 5}, {graha::Ketu, 0, 9}, {graha::Rahu, 6, 9}, {graha::Sun, 0, 1}}), 7, graha::Ketu, 5,
       "Ketu with the Sun beats Mars alone; Mesha is 5 on from Vrischika"},
      {chart({{graha::Mars, 9, 5}, {graha::Ketu, 0, 9}, {graha::Rahu, 6, 9}}), 7, graha::Mars, 3,
       "alone both, Mars exalted in Makara: 2 on, +1"},
      {chart({{graha::Saturn, 4, 5}, {graha::Rahu, 5, 9}, {graha::Ketu, 11, 9}}), 10, graha::Rahu, 5,
       "alone both, neither exalted: Rahu in dual Kanya beats Saturn in fixed Simha; 5 back"},
      {chart({{graha::Saturn, 3, 5}, {graha::Rahu, 0, 9}, {graha::Ketu, 6, 9}}), 10, graha::Rahu, 10,
       "both in movable signs: Rahu further on (9 against 5); Mesha 10 back from Kumbha"},
      {chart({{graha::Saturn, 3, 12}, {graha::Rahu, 0, 9}, {graha::Ketu, 6, 9}}), 10, graha::Saturn, 7,
       "Saturn further on (12 against 9); Karka 7 back from Kumbha"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countingLord(c.sign, c.p), c.lord) << c.why;
    EXPECT_EQ(jaiminiSignYears(c.sign, c.p), c.years) << c.why;
  }
}

TEST(JaiminiDasha, YearsStayWithinOneAndTwelve) {
  // Jupiter debilitated in Makara, the sign after Dhanus: 1 sign on, -1, kept at 1.
  std::array<std::pair<int, double>, 9> at;
  at.fill({2, 10});
  at[graha::Jupiter] = {9, 4};
  EXPECT_EQ(jaiminiSignYears(8, placement(0, at)), 1);
  // Mercury exalted at home in Kanya: 12, not 13.
  at[graha::Mercury] = {5, 15};
  EXPECT_EQ(jaiminiSignYears(5, placement(0, at)), 12);
}

TEST(JaiminiDasha, NarayanaStepsBySignType) {
  using Seq = std::array<int, 12>;
  EXPECT_EQ(narayanaSequence(0, true), (Seq{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(narayanaSequence(3, false), (Seq{3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4}));
  // Fixed: every sixth sign.
  EXPECT_EQ(narayanaSequence(1, true), (Seq{1, 6, 11, 4, 9, 2, 7, 0, 5, 10, 3, 8}));
  EXPECT_EQ(narayanaSequence(4, false), (Seq{4, 11, 6, 1, 8, 3, 10, 5, 0, 7, 2, 9}));
  // Dual: kendras, panaparas, apoklimas.
  EXPECT_EQ(narayanaSequence(2, true), (Seq{2, 5, 8, 11, 3, 6, 9, 0, 4, 7, 10, 1}));
  EXPECT_EQ(narayanaSequence(11, false), (Seq{11, 8, 5, 2, 10, 7, 4, 1, 9, 6, 3, 0}));
}

TEST(JaiminiDasha, RaoCharaRunsByTheNinthFromTheLagna) {
  // Forwards when the ninth is odd-footed: Mesha (ninth Dhanus), Simha (Mesha), Kanya
  // (Vrishabha), Tula (Mithuna), Kumbha (Tula), Meena (Vrischika).
  const bool forward[12] = {true, false, false, false, true, true, true, false, false, false, true, true};
  for (int lagna = 0; lagna < 12; ++lagna) {
    JaiminiPlacement p = kChart;
    p.lagna = lagna;
    const JaiminiDashaResult r = computeRaoCharaDasha(p, kBirth, kAsOf);
    EXPECT_EQ(r.direction, forward[lagna] ? "forward" : "backward") << lagna;
    EXPECT_EQ(r.startingRashi, lagna);
    EXPECT_EQ(r.mahaDashas[1].rashi, (lagna + (forward[lagna] ? 1 : 11)) % 12) << lagna;
  }
  // The fixture's sequence and years, by hand: backwards from Vrishabha.
  const JaiminiDashaResult r = computeRaoCharaDasha(kChart, kBirth, kAsOf);
  const std::pair<int, int> first[] = {{1, 11}, {0, 10}, {11, 9}, {10, 1}, {9, 12}, {8, 6},
                                       {7, 8},  {6, 6},  {5, 5},  {4, 5},  {3, 12}, {2, 10}};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(r.mahaDashas[i].rashi, first[i].first) << i;
    EXPECT_EQ(r.mahaDashas[i].years, first[i].second) << i;
  }
  // The second cycle takes 12 less; Makara and Karka (12 years) are passed over.
  EXPECT_EQ(r.mahaDashas[12].rashi, 1);
  EXPECT_EQ(r.mahaDashas[12].years, 1);
  EXPECT_EQ(r.mahaDashas[15].rashi, 10);
  EXPECT_EQ(r.mahaDashas[15].years, 11);
  EXPECT_EQ(r.mahaDashas[16].rashi, 8);
  // 2025 falls in Makara: 11 + 10 + 9 + 1 = 31 years from 1990.
  EXPECT_EQ(r.currentRashi, 9);
  EXPECT_EQ(r.currentIndex, 4);
}

TEST(JaiminiDasha, NarayanaStartsFromTheStrongerOfLagnaAndSeventh) {
  // The fixture: neither Vrishabha nor Vrischika holds a graha; Vrischika is aspected by
  // Mercury (Mesha) and Ketu (Karka), Vrishabha by none of Jupiter, Mercury and Venus. So
  // Vrischika, odd-footed and fixed: forwards to every sixth sign.
  const JaiminiDashaResult r = computeNarayanaDasha(kChart, kBirth, kAsOf);
  EXPECT_EQ(r.startingRashi, 7);
  EXPECT_EQ(r.direction, "forward");
  const int order[] = {7, 0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r.mahaDashas[i].rashi, order[i]) << i;
  EXPECT_EQ(r.mahaDashas[0].years, 8);
  EXPECT_EQ(r.mahaDashas[0].lord, "Ketu");

  // More grahas decide first: put the Sun and Mercury in Vrishabha.
  JaiminiPlacement p = kChart;
  p.longitudes[graha::Sun] = 40;
  p.longitudes[graha::Mercury] = 45;
  EXPECT_EQ(strongerSign(1, 7, p), 1);
  EXPECT_EQ(computeNarayanaDasha(p, kBirth, kAsOf).direction, "forward");
  // A full tie keeps the first.
  std::array<std::pair<int, double>, 9> empty;
  empty.fill({2, 10});
  EXPECT_EQ(strongerSign(0, 6, placement(0, empty)), 0);
}

TEST(JaiminiDasha, InvariantsOverRandomCharts) {
  std::mt19937 rng(25);
  std::uniform_real_distribution<double> longitude(0, 360);
  std::uniform_int_distribution<int> sign(0, 11);
  for (int n = 0; n < 300; ++n) {
    JaiminiPlacement p;
    p.lagna = sign(rng);
    for (int g = 0; g < 7; ++g) p.longitudes[g] = longitude(rng);
    p.longitudes[graha::Rahu] = longitude(rng);
    p.longitudes[graha::Ketu] = std::fmod(p.longitudes[graha::Rahu] + 180, 360);
    for (const JaiminiDashaResult& r :
         {computeRaoCharaDasha(p, kBirth, kAsOf), computeNarayanaDasha(p, kBirth, kAsOf)}) {
      ASSERT_GE(r.mahaDashas.size(), 12u);
      std::set<int> signs;
      for (int i = 0; i < 12; ++i) {
        const JaiminiMahaDasha& m = r.mahaDashas[i];
        signs.insert(m.rashi);
        EXPECT_GE(m.years, 1);
        EXPECT_LE(m.years, 12);
        EXPECT_EQ(m.years, jaiminiSignYears(m.rashi, p));
      }
      EXPECT_EQ(signs.size(), 12u) << r.system;
      EXPECT_EQ(r.mahaDashas[0].startDate, kBirth);
      EXPECT_GE(r.mahaDashas.back().endDate, kBirth + DASHA_COVERAGE_YEARS * DASHA_YEAR_MS);
      for (std::size_t i = 0; i < r.mahaDashas.size(); ++i) {
        const JaiminiMahaDasha& m = r.mahaDashas[i];
        if (i > 0) {
          EXPECT_EQ(m.startDate, r.mahaDashas[i - 1].endDate);
        }
        EXPECT_GT(m.years, 0);
        EXPECT_EQ(m.endDate - m.startDate, m.years * DASHA_YEAR_MS);
        ASSERT_EQ(m.antarDashas.size(), 12u);
        EXPECT_EQ(m.antarDashas.front().startDate, m.startDate);
        EXPECT_EQ(m.antarDashas.back().endDate, m.endDate);
        EXPECT_EQ(m.antarDashas.back().rashi, m.rashi);
        std::set<int> antarSigns;
        for (std::size_t a = 0; a < 12; ++a) {
          antarSigns.insert(m.antarDashas[a].rashi);
          if (a > 0) {
            EXPECT_EQ(m.antarDashas[a].startDate, m.antarDashas[a - 1].endDate);
          }
        }
        EXPECT_EQ(antarSigns.size(), 12u);
      }
      // Second cycle: 12 less, signs with 12 passed over.
      std::size_t i = 12;
      for (int s = 0; s < 12 && i < r.mahaDashas.size(); ++s) {
        const JaiminiMahaDasha& first = r.mahaDashas[s];
        if (first.years == 12) continue;
        EXPECT_EQ(r.mahaDashas[i].rashi, first.rashi);
        EXPECT_EQ(r.mahaDashas[i].years, 12 - first.years);
        ++i;
      }
    }
  }
}

TEST(JaiminiDasha, BadInputIsRefused) {
  JaiminiPlacement p = kChart;
  p.lagna = 12;
  EXPECT_THROW(computeRaoCharaDasha(p, kBirth, kAsOf), PanchangError);
  p = kChart;
  p.longitudes[3] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(computeNarayanaDasha(p, kBirth, kAsOf), PanchangError);
  EXPECT_THROW(computeNarayanaDasha(kChart, -2'300'000'000'000, kAsOf), PanchangError);  // 1897
  EXPECT_THROW(computeNarayanaDasha(kChart, kBirth, kMaxDateMs + 1), PanchangError);
}

}  // namespace
}  // namespace kirav::engine
