#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/techniques-json.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

TEST(Jaimini, KarakasByDegreeWithChartOrderOnTies) {
  // Degrees in sign: Sun 29, Moon 5, Mars 12, Mercury 12 (tie: Mars first), Jupiter 20,
  // Venus 1, Saturn 25, Rahu 4 (counts as 26 in the eight scheme).
  const RashiChart c = fixture::chartAt(15, {29, 35, 72, 102, 140, 151, 205, 244, 64});
  const KarakaAssignment seven = computeJaiminiKarakas(c);
  const KarakaAssignment want7 = {{"Atmakaraka", "Sun"},   {"Amatyakaraka", "Saturn"}, {"Bhratrukaraka", "Jupiter"},
                                  {"Matrukaraka", "Mars"}, {"Putrakaraka", "Mercury"}, {"Gnatikaraka", "Moon"},
                                  {"Darakaraka", "Venus"}};
  EXPECT_EQ(seven, want7);
  const KarakaAssignment eight = computeJaiminiKarakas(c, {"8-jaimini"});
  const KarakaAssignment want8 = {{"Atmakaraka", "Sun"},      {"Amatyakaraka", "Rahu"}, {"Bhratrukaraka", "Saturn"},
                                  {"Matrukaraka", "Jupiter"}, {"Pitrukaraka", "Mars"},  {"Putrakaraka", "Mercury"},
                                  {"Gnatikaraka", "Moon"},    {"Darakaraka", "Venus"}};
  EXPECT_EQ(eight, want8);
  EXPECT_EQ(computeJaiminiKarakas(c, {"8"}), want7);  // anything else is the seven scheme
  EXPECT_EQ(toJson(eight).dump().substr(0, 22), R"({"Atmakaraka":"Sun","A)");
}

TEST(Jaimini, ArudhasIncludingTheTenthSignRule) {
  // Mesha lagna. Mars (lord of 1) in Karka: as far again is Tula, the 7th from the bhava,
  // so the arudha moves on to Makara, the 10th.
  const RashiChart c = fixture::chartInSigns(0, {4, 1, 3, 5, 8, 1, 10, 2, 8});
  const auto a = computeArudhas(c);
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a[0].bhava, 1);
  EXPECT_EQ(a[0].arudhaRashi, 9);
  EXPECT_EQ(a[0].arudhaRashiName, "Makara");
  EXPECT_EQ(a[0].arudhaLord, "Saturn");
  // Bhava 2 (Vrishabha): Venus sits in Vrishabha itself -> the 10th from it, Kumbha.
  EXPECT_EQ(a[1].arudhaRashi, 10);
  // Bhava 5 (Simha): the Sun in Simha -> Vrishabha.
  EXPECT_EQ(a[4].arudhaRashi, 1);
  // Bhava 3 (Mithuna): Mercury in Kanya, 4 signs on -> Dhanus, the 7th from Mithuna, so the
  // 10th: Meena.
  EXPECT_EQ(a[2].arudhaRashi, 11);
  EXPECT_EQ(a[2].arudhaLord, "Jupiter");
  // Bhava 4 (Karka): the Moon in Vrishabha, two signs before it; as far again is Meena.
  EXPECT_EQ(a[3].arudhaRashi, 11);
  EXPECT_NE(computeArudhas(c, "hi")[0].arudhaRashiName, a[0].arudhaRashiName);
  RashiChart bad = c;
  bad.lagna.rashi.index = -1;
  EXPECT_EQ(fixture::failure([&] { computeArudhas(bad); }),
            "INVALID_INPUT: lagna rashi must be a non-negative integer, got -1");
}

TEST(Jaimini, ArgalaAndTrikonargala) {
  // Mesha lagna: Sun 2nd, Moon 4th, Mars 11th, Mercury 3rd, Jupiter 5th, Venus 10th,
  // Saturn 12th, Rahu 9th, Ketu 5th (whole signs).
  const RashiChart c = fixture::chartInSigns(0, {1, 3, 10, 2, 4, 9, 11, 8, 4});
  const auto plain = computeArgala(c);
  const auto names = [](const std::vector<ChartPlanet>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps) out.push_back(p.planet);
    return out;
  };
  EXPECT_EQ(names(plain[0].argala), (std::vector<std::string>{"Sun", "Moon", "Mars"}));
  EXPECT_EQ(names(plain[0].virodhargala), (std::vector<std::string>{"Mercury", "Venus", "Saturn"}));
  EXPECT_FALSE(plain[0].trikona.has_value());
  const auto full = computeArgala(c, {true});
  ASSERT_TRUE(full[0].trikona.has_value());
  // 5th: Jupiter is a source, Ketu a virodhaka; 9th: Rahu (not Ketu) a virodhaka.
  EXPECT_EQ(names(full[0].trikona->sources), std::vector<std::string>{"Jupiter"});
  EXPECT_EQ(names(full[0].trikona->virodhakas), (std::vector<std::string>{"Rahu", "Ketu"}));
  EXPECT_EQ(toJson(full).size(), 12u);
}

}  // namespace
}  // namespace kirav::engine
