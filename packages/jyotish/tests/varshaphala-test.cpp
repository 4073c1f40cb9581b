#include "kirav/jyotish/varshaphala.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
constexpr Instant kBirth = 1'000'000'000'000;  // 2001-09-09T01:46:40Z
constexpr double kDay = 86'400'000;

TEST(Varshaphala, YearAgeMustBeAPositiveInteger) {
  for (double bad : {0.0, -1.0, 1.5, std::nan("")}) {
    const std::string v = bad != bad ? "NaN" : bad == 1.5 ? "1.5" : bad == 0 ? "0" : "-1";
    EXPECT_EQ(fixture::failure([&] { computeVarshaphala(kBirth, bad, kDelhi); }),
              "INVALID_INPUT: Varshaphala yearAge must be a positive integer (1 = first solar return); got " + v);
    EXPECT_EQ(fixture::failure([&] { jyotish::computeVarshaphala(kBirth, bad, kDelhi); }),
              "INVALID_INPUT: Varshaphala yearAge must be a positive integer (1 = first solar return); got " + v);
    EXPECT_EQ(fixture::failure([&] { computeTithiPravesha(kBirth, bad, kDelhi); }),
              "INVALID_INPUT: Tithi-Pravesha yearAge must be a positive integer (1 = first cycle); got " + v);
  }
}

TEST(Varshaphala, ReturnsBeyondTheSupportedYearsAreDateErrors) {
  for (double n : {200.0, 1e9, 9e15}) {
    EXPECT_EQ(fixture::failure([&] { computeVarshaphala(kBirth, n, kDelhi); }).substr(0, 13), "INVALID_DATE:") << n;
    EXPECT_EQ(fixture::failure([&] { jyotish::computeVarshaphala(kBirth, n, kDelhi); }).substr(0, 13), "INVALID_DATE:")
        << n;
    EXPECT_EQ(fixture::failure([&] { computeTithiPravesha(kBirth, n, kDelhi); }).substr(0, 13), "INVALID_DATE:") << n;
  }
  EXPECT_NO_THROW(computeVarshaphala(kBirth, 99, kDelhi));  // 2100
}

TEST(Varshaphala, TajikaYearLordChoosesFromThePool) {
  VarshaphalaResult v;
  const RashiChart c = fixture::chartAt(15, {100, 200, 45, 110, 250, 130, 300, 80, 260});
  v.planets = c.planets;
  v.varshaLagna = c.lagna;  // Mesha
  v.isDayBirth = true;
  v.muntha = {4, "Sun", 5};
  // Offices: Sun in Karka -> Moon; natal lagna Kanya -> Mercury; muntha Simha -> Sun; Varsha
  // lagna Mesha -> Mars; tri-rashi by day -> Sun.
  const YearLordSelection s = jyotish::selectYearLord(v, 5);
  ASSERT_EQ(s.candidates.size(), 4u);
  EXPECT_EQ(s.candidates[0].planet, "Moon");
  EXPECT_EQ(s.candidates[2].planet, "Sun");
  EXPECT_EQ(s.candidates[2].offices, 2);
  // Aspects: Moon in Tula (7th) malefic, Mercury in Karka (4th) malefic, Sun in Karka (4th)
  // malefic, Mars in Vrishabha (2nd) none: no benefic, so the malefic pool by strength.
  EXPECT_EQ(s.candidates[3].aspect, "none");
  double best = -1;
  std::string want;
  for (const auto& x : s.candidates)
    if (x.aspect == "malefic" && x.strength > best) best = x.strength, want = x.planet;
  EXPECT_EQ(s.yearLord, want);

  // No aspect at all and no strength 15: the first office holder.
  // Everything in the 2nd or the 6th from the Mesha lagna; Venus weak in Kanya.
  const RashiChart quiet = fixture::chartAt(15, {35, 35, 35, 35, 40, 177, 35, 80, 260});
  v.planets = quiet.planets;
  const YearLordSelection q = jyotish::selectYearLord(v, 1);
  for (const auto& x : q.candidates) {
    EXPECT_EQ(x.aspect, "none");
    EXPECT_LT(x.strength, 15);
  }
  EXPECT_EQ(q.yearLord, "Venus");  // lord of Vrishabha, where the Sun is
}

TEST(Varshaphala, TheStudyFormNeedsNoSunriseAtThePole) {
  const GeoLocation north{75, 20, std::nullopt};
  const Instant birth = utcInstant(1990, 6, 21, 12);
  EXPECT_EQ(fixture::failure([&] { computeVarshaphala(birth, 1, north); }).substr(0, 10), "NO_SUNRISE");
  const VarshaphalaResult v = jyotish::computeVarshaphala(birth, 1, north);
  EXPECT_FALSE(v.yearLord.empty());
  // Both forms agree on everything but the year lord.
  const VarshaphalaResult e = computeVarshaphala(kBirth, 3, kDelhi);
  const VarshaphalaResult a = jyotish::computeVarshaphala(kBirth, 3, kDelhi);
  EXPECT_EQ(e.solarReturnInstant, a.solarReturnInstant);
  EXPECT_EQ(toJson(e)["sahams"], toJson(a)["sahams"]);
  EXPECT_EQ(a.yearLord, jyotish::selectYearLord(a, computeRashiChart(kBirth, kDelhi).lagna.rashi.index).yearLord);
}

}  // namespace
}  // namespace kirav::engine
