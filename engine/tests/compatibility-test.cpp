#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/techniques-json.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

MatchingInput moon(double rashi, double nakshatra) { return {rashi, nakshatra, {}, {}, {}, {}}; }

const Koot& koot(const AshtakootResult& r, const std::string& name) {
  for (const Koot& k : r.koots)
    if (k.name == name) return k;
  throw std::logic_error("no koot " + name);
}

TEST(Compatibility, AshtakootWorkedPairWithEveryDescription) {
  // Boy: Moon in Mesha, Ashwini. Girl: Moon in Karka, Pushya.
  const AshtakootResult r = computeAshtakoot(moon(0, 0), moon(3, 7));
  const std::pair<double, const char*> want[] = {
      {0, "Boy's varna (kshatriya) vs girl's (brahmin)"},
      {1, "quadruped \u2194 water"},
      {1.5, "Boy\u2192Girl rem 8 (auspicious); Girl\u2192Boy rem 3 (inauspicious)"},
      {2, "horse \u2194 sheep"},
      {4, "Boy lord views girl lord as friend; girl lord views boy lord as neutral"},
      {6, "deva \u2194 deva"},
      {7, "Distance (4, 10)"},
      {8, "adi \u2194 madhya"},
  };
  const char* names[] = {"Varna", "Vashya", "Tara", "Yoni", "Graha Maitri", "Gana", "Bhakoot", "Nadi"};
  const double maxima[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(r.koots.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(r.koots[i].name, names[i]);
    EXPECT_EQ(r.koots[i].maxScore, maxima[i]);
    EXPECT_EQ(r.koots[i].score, want[i].first) << names[i];
    EXPECT_EQ(r.koots[i].description, want[i].second) << names[i];
  }
  EXPECT_EQ(r.totalScore, 29.5);
  EXPECT_TRUE(r.cancellations.empty());
}

// Per-koot points for pairs checked by hand against the classical guna-milan tables.
TEST(Compatibility, KootPointsForClassicalPairs) {
  // Ashwini-Bharani: both Mesha; Bharani is madhya, so nadi 8.
  AshtakootResult r = computeAshtakoot(moon(0, 0), moon(0, 1));
  EXPECT_EQ(koot(r, "Varna").score, 1);
  EXPECT_EQ(koot(r, "Tara").score, 3);
  EXPECT_EQ(koot(r, "Yoni").score, 2);
  EXPECT_EQ(koot(r, "Bhakoot").score, 7);
  EXPECT_EQ(koot(r, "Nadi").score, 8);
  EXPECT_EQ(koot(r, "Graha Maitri").description, "Same rashi-lord (graha 2), full marks");
  // Ashwini-Krittika: boy to girl remainder 3 fails, girl to boy 26 mod 9 = 8 holds.
  r = computeAshtakoot(moon(0, 0), moon(1, 2));
  EXPECT_EQ(koot(r, "Tara").score, 1.5);
  EXPECT_EQ(koot(r, "Gana").score, 1);  // deva boy, rakshasa girl
  EXPECT_EQ(koot(r, "Nadi").score, 8);
  // Ashlesha (cat) with Magha (rat): sworn enemies, yoni 0; Karka to Simha is (2, 12).
  r = computeAshtakoot(moon(3, 8), moon(4, 9));
  EXPECT_EQ(koot(r, "Yoni").score, 0);
  EXPECT_EQ(koot(r, "Bhakoot").score, 7);  // the Moon and the Sun are mutual friends
  EXPECT_EQ(koot(r, "Bhakoot").description, "Doshic distance (2, 12), cancelled by mutual friendship of rashi-lords");
  EXPECT_EQ(r.cancellations, std::vector<std::string>{"Bhakoot: mutual friendship of rashi-lords"});
  EXPECT_EQ(koot(r, "Nadi").score, 0);  // both antya, different nakshatra and rashi
  // Varna: a brahmin girl (Karka) with a shudra boy (Mithuna) scores 0; the reverse 1.
  EXPECT_EQ(koot(computeAshtakoot(moon(2, 5), moon(3, 7)), "Varna").score, 0);
  EXPECT_EQ(koot(computeAshtakoot(moon(3, 7), moon(2, 5)), "Varna").score, 1);
}

TEST(Compatibility, GrahaMaitriRanksAFriendlierViewHigher) {
  struct Case {
    int boyRashi, girlRashi;
    double points;
  } cases[] = {
      {4, 3, 5},    // Sun-Moon: friend both ways
      {0, 3, 4},    // Mars-Moon: friend / neutral
      {3, 2, 1},    // Moon-Mercury: friend / enemy
      {0, 2, 0.5},  // Mars-Mercury: enemy / neutral
      {6, 2, 5},    // Venus-Mercury: friend both ways
      {4, 6, 0},    // Sun-Venus: enemy both ways
      {8, 9, 3},    // Jupiter-Saturn: neutral both ways
  };
  for (const Case& c : cases) {
    const double got = koot(computeAshtakoot(moon(c.boyRashi, 0), moon(c.girlRashi, 0)), "Graha Maitri").score;
    EXPECT_EQ(got, c.points) << c.boyRashi << "-" << c.girlRashi;
  }
}

TEST(Compatibility, BhakootAndGanaCancellations) {
  // Simha (Sun) with Meena (Jupiter): distances (8, 6), the lords mutual friends.
  AshtakootResult r = computeAshtakoot(moon(4, 9), moon(11, 26));
  EXPECT_EQ(koot(r, "Bhakoot").score, 7);
  // Mesha with Vrischika: (8, 6), one lord.
  r = computeAshtakoot(moon(0, 0), moon(7, 16));
  EXPECT_EQ(koot(r, "Bhakoot").description, "Doshic distance (8, 6), cancelled by same rashi-lord");
  // Mesha (Mars) with Kanya (Mercury): (6, 8), Mars counts Mercury an enemy.
  MatchingInput boy = moon(0, 0), girl = moon(5, 12);
  r = computeAshtakoot(boy, girl);
  EXPECT_EQ(koot(r, "Bhakoot").score, 0);
  EXPECT_EQ(koot(r, "Bhakoot").description, "Doshic distance (6, 8)");
  boy.lagnaRashi = 0, girl.lagnaRashi = 7;  // both lagnas ruled by Mars
  EXPECT_EQ(computeAshtakoot(boy, girl).cancellations, std::vector<std::string>{"Bhakoot: same lagna-lord"});
  boy.lagnaRashi = 3, girl.lagnaRashi = 4;  // lagna lords Moon and Sun; 7th signs Makara and Kumbha: Saturn
  EXPECT_EQ(computeAshtakoot(boy, girl).cancellations, std::vector<std::string>{"Bhakoot: same 7th-house lord"});
  boy.lagnaRashi.reset();
  boy.navamsaRashi = 2, girl.navamsaRashi = 5;
  EXPECT_EQ(computeAshtakoot(boy, girl).cancellations, std::vector<std::string>{"Bhakoot: same Navamsa lord"});

  // Gana: deva boy (Ashwini) with rakshasa girl (Krittika in Vrishabha), lords Mars and Venus.
  EXPECT_EQ(koot(computeAshtakoot(moon(0, 0), moon(1, 2), {true}), "Gana").score, 1);
  // Krittika's first pada lies in Mesha: same lord, cancelled.
  r = computeAshtakoot(moon(0, 0), moon(0, 2), {true});
  EXPECT_EQ(koot(r, "Gana").score, 6);
  EXPECT_EQ(koot(r, "Gana").description, "deva \u2194 rakshasa, cancelled by same rashi-lord");
  EXPECT_EQ(r.cancellations.front(), "Gana: same rashi-lord");
}

TEST(Compatibility, PathuPoruthamWorkedPair) {
  const PathuPoruthamResult r = computePathuPorutham(moon(0, 0), moon(3, 7));
  const std::tuple<const char*, bool, const char*> want[] = {
      {"Dina", false, "Girl\u2192Boy nakshatra distance 21 (mod 9 = 3), inauspicious"},
      {"Gana", true, "Boy deva \u2194 Girl deva"},
      {"Mahendra", false, "Girl\u2192Boy nakshatra distance 21, not in Mahendra set"},
      {"SthreeDeergha", true, "Girl\u2192Boy nakshatra distance 21, longevity favorable (> 13)"},
      {"Yoni", true, "horse \u2194 sheep, not enemies"},
      {"Rashi", true, "Rashi distance (4, 10)"},
      {"Rashyathipathi", true, "Boy lord views girl lord as friend; girl lord views boy lord as neutral"},
      {"Vasya", true, "quadruped \u2194 water (Ashtakoot Vashya score 1/2)"},
      {"Rajju", true, "Boy Pada \u2194 Girl Kati, different rajju"},
      {"Vedha", true, "No Vedha obstruction"},
  };
  ASSERT_EQ(r.poruthams.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r.poruthams[i].name, std::get<0>(want[i]));
    EXPECT_EQ(r.poruthams[i].passes, std::get<1>(want[i])) << std::get<0>(want[i]);
    EXPECT_EQ(r.poruthams[i].description, std::get<2>(want[i]));
    EXPECT_FALSE(r.poruthams[i].veto);
  }
  EXPECT_EQ(r.totalPasses, 8);
  EXPECT_EQ(r.recommended, true);
}

TEST(Compatibility, BadInputsNameTheField) {
  MatchingInput ok = moon(0, 0);
  const std::pair<MatchingInput, const char*> cases[] = {
      {moon(12, 0), "RangeError: boy.rashi must be integer in [0, 11], got 12"},
      {moon(1.5, 0), "RangeError: boy.rashi must be integer in [0, 11], got 1.5"},
      {moon(0, 27), "RangeError: boy.nakshatra must be integer in [0, 26], got 27"},
      {moon(0, -1), "RangeError: boy.nakshatra must be integer in [0, 26], got -1"},
      {{0, 0, 13.0, {}, {}, {}}, "RangeError: boy.lagnaRashi must be integer in [0, 11], got 13"},
      {{0, 0, {}, -2.0, {}, {}}, "RangeError: boy.navamsaRashi must be integer in [0, 11], got -2"},
      {{0, 0, {}, {}, 5.0, {}}, "RangeError: boy.nakshatraPada must be integer in [1, 4], got 5"},
      {{0, 0, {}, {}, 0.0, {}}, "RangeError: boy.nakshatraPada must be integer in [1, 4], got 0"},
  };
  for (const auto& [bad, want] : cases) {
    EXPECT_EQ(fixture::failure([&] { computeAshtakoot(bad, ok); }), want);
    EXPECT_EQ(fixture::failure([&] { computePathuPorutham(bad, ok); }), want);
  }
  EXPECT_EQ(fixture::failure([&] { computeAshtakoot(ok, moon(std::nan(""), 0)); }),
            "RangeError: girl.rashi must be integer in [0, 11], got NaN");
}

}  // namespace
}  // namespace kirav::engine
