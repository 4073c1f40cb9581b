#include "kirav/engine/doshas.hpp"
#include "kirav/engine/techniques-json.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

using fixture::chartInSigns;

TEST(Doshas, OrdinalWords) {
  const std::pair<int, const char*> cases[] = {{1, "1st"}, {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                               {9, "9th"}, {11, "11th"}, {12, "12th"}, {13, "13th"}};
  for (auto [n, want] : cases) EXPECT_EQ(ordinal(n), want);
}

TEST(Doshas, MangalReferencesSeverityAndCancellations) {
  struct Case {
    const char* what;
    int lagna;
    std::array<int, 9> signs;  // Sun..Ketu
    bool afflicted;
    const char* severity;
    std::vector<std::string> cancellations;
  } cases[] = {
      // Mars in Mesha, 7th from a Tula lagna: flagged, cleared by its own sign.
      {"own sign", 6, {2, 4, 0, 3, 10, 5, 9, 1, 7}, false, "anshik", {"Mars in own sign Aries"}},
      // Mars with Jupiter in Karka, 1st from Karka lagna, Moon and Venus far: cleared by
      // the conjunction; distance 1 from Jupiter is no aspect.
      {"with Jupiter", 3, {9, 5, 3, 9, 3, 10, 11, 1, 7}, false, "anshik", {"Mars conjunct Jupiter in house 1"}},
      // Mars in Mithuna, 7th from a Dhanus lagna, 1st from the Moon and Venus: all three.
      {"purna",
       8,
       {0, 2, 2, 1, 10, 2, 0, 5, 11},
       false,
       "purna",
       {"Mars conjunct Moon in house 7", "Mars conjunct Venus in house 7", "Mars aspected by Jupiter (5th aspect)"}},
      // Mars in Kanya, 4th from a Mithuna lagna, nothing clears it.
      {"stands", 2, {0, 1, 5, 0, 0, 1, 0, 3, 9}, true, "anshik", {}},
      // Mars in Simha, 3rd from Mithuna, 2nd... from Karka Moon: flagged by the Moon only.
      {"from Moon", 2, {0, 3, 4, 0, 1, 10, 0, 6, 0}, true, "anshik", {}},
      // Nothing flagged: no cancellation tested though Mars sits in Makara.
      {"none", 7, {0, 1, 9, 0, 0, 5, 0, 2, 8}, false, "none", {}},
  };
  for (const Case& c : cases) {
    const MangalDosha d = computeMangalDosha(chartInSigns(c.lagna, c.signs));
    EXPECT_EQ(d.afflicted, c.afflicted) << c.what;
    EXPECT_EQ(d.severity, c.severity) << c.what;
    EXPECT_EQ(d.cancellations, c.cancellations) << c.what;
  }
  const MangalDosha d = computeMangalDosha(chartInSigns(6, {2, 4, 0, 3, 10, 5, 9, 1, 7}));
  EXPECT_TRUE(d.fromLagna.afflicted);
  EXPECT_EQ(d.fromLagna.house, 7);
  EXPECT_EQ(d.fromMoon.house, 9);  // Simha to Mesha
  EXPECT_EQ(d.fromVenus.house, 8);
  EXPECT_EQ(toJson(d).dump(), R"({"afflicted":false,"severity":"anshik","fromLagna":{"afflicted":true,"house":7},)"
                              R"("fromMoon":{"afflicted":false,"house":9},"fromVenus":{"afflicted":true,"house":8},)"
                              R"("cancellations":["Mars in own sign Aries"]})");
}

TEST(Doshas, PitruReasonsInOrder) {
  // Mesha lagna; Sun, Rahu and Saturn in Dhanus (9th), whose lord Jupiter is there too.
  const PitruDosha all = computePitruDosha(chartInSigns(0, {8, 1, 2, 3, 8, 5, 8, 8, 2}));
  EXPECT_TRUE(all.afflicted);
  EXPECT_EQ(all.reasons,
            (std::vector<std::string>{"Sun + Rahu conjunction in house 9", "Sun + Saturn conjunction in house 9",
                                      "Rahu in the 9th house", "9th-lord Jupiter conjunct Rahu in house 9"}));
  // Dhanus lagna: the 9th is Simha, whose lord is the Sun, which never counts as the 9th lord.
  const PitruDosha sunLord = computePitruDosha(chartInSigns(8, {2, 1, 2, 3, 8, 5, 0, 2, 8}));
  EXPECT_EQ(sunLord.reasons, (std::vector<std::string>{"Sun + Rahu conjunction in house 7"}));
  EXPECT_FALSE(computePitruDosha(chartInSigns(0, {0, 1, 2, 3, 4, 5, 6, 7, 1})).afflicted);
}

TEST(Doshas, KaalSarpSidesPartialAndSubtype) {
  // Rahu 100 (Karka), Ketu 280. Seven grahas inside (100, 280): afflicted.
  const auto chart = [](std::array<double, 7> seven) {
    return fixture::chartAt(15, {seven[0], seven[1], seven[2], seven[3], seven[4], seven[5], seven[6], 100, 280});
  };
  const KaalSarp all = computeKaalSarp(chart({110, 120, 150, 200, 250, 260, 270}));
  EXPECT_TRUE(all.afflicted);
  EXPECT_FALSE(all.partial);
  EXPECT_EQ(all.rahuHouse, 4);
  EXPECT_EQ(all.ketuHouse, 10);
  EXPECT_EQ(all.subtype, "shankhpal");
  const KaalSarp six = computeKaalSarp(chart({110, 120, 150, 200, 250, 260, 300}));
  EXPECT_FALSE(six.afflicted);
  EXPECT_TRUE(six.partial);
  EXPECT_FALSE(six.subtype.has_value());
  // One graha exactly on Ketu counts on neither side.
  const KaalSarp onNode = computeKaalSarp(chart({110, 120, 150, 200, 250, 260, 280}));
  EXPECT_FALSE(onNode.afflicted);
  EXPECT_TRUE(onNode.partial);
  // The other side, Rahu in the 1st: the first subtype.
  const KaalSarp other = computeKaalSarp(fixture::chartAt(90, {300, 310, 320, 330, 340, 350, 10, 100, 280}));
  EXPECT_TRUE(other.afflicted);
  EXPECT_EQ(other.subtype, "anant");
}

}  // namespace
}  // namespace kirav::engine
