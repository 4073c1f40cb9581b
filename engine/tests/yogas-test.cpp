#include "kirav/engine/yogas.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

// Mesha lagna; Sun and Mars in Makara, Moon and Jupiter in Karka, Mercury Kumbha, Venus Meena,
// Saturn Tula, Rahu Vrishabha, Ketu Vrischika.
const RashiChart kMesha = fixture::chartInSigns(0, {9, 3, 9, 10, 3, 11, 6, 1, 7});
// Vrishabha lagna; Moon Simha with only the Sun beside it, Jupiter debilitated in Makara.
const RashiChart kVrishabha = fixture::chartInSigns(1, {5, 4, 0, 6, 9, 7, 10, 2, 8});

const YogaFinding* find(const std::vector<YogaFinding>& all, const std::string& name) {
  for (const auto& f : all)
    if (f.name == name) return &f;
  return nullptr;
}

std::vector<std::string> names(const std::vector<YogaFinding>& all) {
  std::vector<std::string> out;
  for (const auto& f : all) out.push_back(f.name);
  return out;
}

TEST(Yogas, CatalogueOrderAndReasonTexts) {
  const auto all = computeYogas(kMesha);
  EXPECT_EQ(names(all), (std::vector<std::string>{"Ruchaka", "Hamsa", "Sasha", "Gajakesari", "Veshi", "Raja Yoga",
                                                  "Lakshmi Yoga", "Daridra Yoga"}));
  const struct {
    const char* name;
    std::vector<std::string> reasons;
    std::vector<std::string> bhanga;
  } cases[] = {
      {"Ruchaka", {"Mars exalted in Makara, in kendra (house 10)"}, {"Mars conjunct Sun in Makara"}},
      {"Hamsa", {"Jupiter exalted in Karka, in kendra (house 4)"}, {"Jupiter conjunct Moon in Karka"}},
      {"Sasha", {"Saturn exalted in Tula, in kendra (house 7)"}, {}},
      {"Gajakesari", {"Jupiter in 1st (conjunct) from Moon (kendra)"}, {}},
      {"Veshi", {"Mercury in 2nd from Sun"}, {}},
      {"Raja Yoga",
       {"Kendra-lord Mars conjunct trikona-lord Sun in Makara",
        "Kendra-lord Mars and trikona-lord Jupiter in mutual aspect",
        "Kendra-lord Moon and trikona-lord Mars in mutual aspect",
        "Kendra-lord Moon and trikona-lord Sun in mutual aspect",
        "Kendra-lord Moon conjunct trikona-lord Jupiter in Karka"},
       {}},
      {"Lakshmi Yoga", {"9th lord Jupiter exalted; Venus exalted"}, {}},
      {"Daridra Yoga", {"2nd lord Venus in dusthana (house 12)"}, {}},
  };
  for (const auto& c : cases) {
    const YogaFinding* f = find(all, c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->reasons, c.reasons) << c.name;
    if (f->type == "mahapurusha" || f->name == "Gajakesari") {
      ASSERT_TRUE(f->bhanga.has_value()) << c.name;
      EXPECT_EQ(f->bhanga->reasons, c.bhanga) << c.name;
      EXPECT_EQ(f->bhanga->applies, !c.bhanga.empty());
    } else {
      EXPECT_FALSE(f->bhanga.has_value()) << c.name;
    }
  }
}

// Karka lagna: the Moon (1st) and Mars (10th and 5th) are both kendra and trikona lords; their
// pair is read once, with the roles of its first meeting.
TEST(Yogas, RajaYogaReadsEachPairOnce) {
  const auto all = computeYogas(fixture::chartInSigns(3, {0, 5, 5, 1, 10, 2, 7, 1, 7}));
  const YogaFinding* raja = find(all, "Raja Yoga");
  ASSERT_NE(raja, nullptr);
  EXPECT_EQ(raja->reasons, std::vector<std::string>{"Kendra-lord Moon conjunct trikona-lord Mars in Kanya"});
}

TEST(Yogas, KemadrumaWithTheSunNeechaBhangaAndYogakaraka) {
  const auto all = computeYogas(kVrishabha);
  const YogaFinding* k = find(all, "Kemadruma");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->reasons.front(),
            "No planet but the Sun in 2nd, 12th, or conjunct with Moon (the Sun does not break Kemadruma)");
  const YogaFinding* nb = find(all, "Neecha Bhanga");
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->type, "cancellation");
  EXPECT_EQ(nb->reasons,
            (std::vector<std::string>{
                "Jupiter debilitated in Makara; dispositor Saturn in kendra from Lagna (house 10)",
                "Jupiter debilitated in Makara; lord of exaltation rashi Moon in kendra from Lagna (house 4)",
            }));
  const YogaFinding* yk = find(all, "Yogakaraka");
  ASSERT_NE(yk, nullptr);
  EXPECT_EQ(yk->reasons.front(), "Saturn is Yogakaraka for Vrishabha lagna (in Kumbha, house 10)");
  // Saturn rules both the 9th and the 10th: no Dharma-Karmadhipati.
  EXPECT_EQ(find(all, "Dharma-Karmadhipati"), nullptr);
  EXPECT_EQ(find(all, "Sasha")->reasons.front(), "Saturn moolatrikona in Kumbha, in kendra (house 10)");

  // An isolated Moon without the Sun beside it.
  const auto alone = computeYogas(fixture::chartInSigns(0, {8, 4, 0, 8, 9, 8, 10, 2, 8}));
  EXPECT_EQ(find(alone, "Kemadruma")->reasons.front(),
            "No planet in 2nd, 12th, or conjunct with Moon (Moon isolated from visible grahas)");
}

TEST(Yogas, GajakesariBreaksByCombustionAndDebilitation) {
  struct Case {
    std::array<double, 9> longitudes;
    std::vector<std::string> bhanga;
  } cases[] = {
      // Moon in Mesha, Jupiter 4th in Karka, Sun far: no bhanga.
      {{200, 10, 60, 210, 100, 250, 300, 80, 260}, {}},
      // Jupiter 5 degrees from the Sun.
      {{105, 10, 60, 120, 100, 250, 300, 80, 260}, {"Jupiter combust (within 10\u00B0 of Sun)"}},
      // Jupiter debilitated in Makara, 10th from the Moon, and combust across the sign line.
      {{268, 10, 60, 250, 275, 200, 300, 80, 260},
       {"Jupiter combust (within 10\u00B0 of Sun)", "Jupiter debilitated in Makara"}},
  };
  for (const Case& c : cases) {
    const auto all = computeYogas(fixture::chartAt(15, c.longitudes));
    const YogaFinding* g = find(all, "Gajakesari");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->bhanga->reasons, c.bhanga);
    EXPECT_EQ(g->bhanga->applies, !c.bhanga.empty());
  }
}

TEST(Yogas, TypesFilterNodeAspectsAndVargottama) {
  EXPECT_EQ(names(computeYogas(kMesha, {{"raja"}})), (std::vector<std::string>{"Raja Yoga", "Lakshmi Yoga"}));
  EXPECT_EQ(names(computeYogas(kMesha, {{"negative", "solar"}})), (std::vector<std::string>{"Veshi", "Daridra Yoga"}));
  EXPECT_EQ(fixture::failure([] {
              computeYogas(kMesha, {{"raja", "royal"}});
            }),
            "INVALID_INPUT: unknown yoga type \"royal\"");
  EXPECT_EQ(fixture::failure([] { computeYogas(kMesha, {{}, "all"}); }).substr(0, 14), "INVALID_INPUT:");

  DivisionalChart d9;
  d9.divisional = "D9";
  for (int g = 0; g < 9; ++g) d9.planets[g] = kMesha.planets[g];
  d9.planets[1].rashi.index = 5;  // the Moon moves; the rest stay
  YogaOptions opts{{"special"}, "7-only", &d9};
  const auto v = computeYogas(kMesha, opts);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].reasons.size(), 8u);
  EXPECT_EQ(v[0].reasons[0], "Sun in Makara in both D1 and D9");

  RashiChart bad = kMesha;
  bad.lagna.rashi.index = 12;
  EXPECT_EQ(fixture::failure([&] { computeYogas(bad); }),
            "INVALID_INPUT: lagna rashi must be integer in [0, 11], got 12");
}

}  // namespace
}  // namespace kirav::engine
