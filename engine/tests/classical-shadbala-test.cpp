// Classical Shadbala against its rules. The published worked examples are not at hand, so the
// figures below are worked by hand from the rules stated in classical-shadbala.hpp; whole
// charts are checked for the invariants every result must keep.

#include "kirav/engine/classical-shadbala.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/techniques-json.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
constexpr Instant kBirth = 641'523'600'000;               // 1990-05-01T01:00:00Z, 06:30 in Delhi
constexpr Instant kGreatConjunction = 1'608'552'000'000;  // 2020-12-21T12:00:00Z

TEST(ClassicalShadbala, AspectValuesFollowTheClassicalCurve) {
  struct Case {
    int graha;
    double angle, value;
  } cases[] = {
      {graha::Sun, 20, 0},     {graha::Sun, 45, 7.5},     {graha::Sun, 60, 15},      {graha::Sun, 75, 30},
      {graha::Sun, 90, 45},    {graha::Sun, 110, 35},     {graha::Sun, 120, 30},     {graha::Sun, 140, 10},
      {graha::Sun, 150, 0},    {graha::Sun, 165, 30},     {graha::Sun, 180, 60},     {graha::Sun, 240, 30},
      {graha::Sun, 300, 0},    {graha::Sun, 330, 0},      {graha::Mars, 100, 60},    {graha::Mars, 220, 60},
      {graha::Mars, 130, 20},  {graha::Jupiter, 130, 60}, {graha::Jupiter, 250, 60}, {graha::Jupiter, 100, 40},
      {graha::Saturn, 70, 60}, {graha::Saturn, 280, 60},  {graha::Saturn, 250, 25},  {graha::Venus, 100, 40},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(drishtiValue(c.graha, c.angle), c.value) << c.graha << " " << c.angle;
}

TEST(ClassicalShadbala, SaptavargajaByFiveFoldRelationship) {
  // Sun in Mesha (Mars): natural friend; temporal friend -> great friend 22.5, else friend 15.
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Sun, 0, false, true), 22.5);
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Sun, 0, false, false), 7.5);
  // Sun in Tula (Venus, natural enemy): neutral 7.5 with a temporal friend, great enemy 1.875.
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Sun, 6, false, true), 7.5);
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Sun, 6, false, false), 1.875);
  // Moon in Mithuna (Mercury, natural friend); Mars in Vrishabha (Venus, neutral) -> 15 / 3.75.
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Moon, 2, false, true), 22.5);
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Mars, 1, false, true), 15);
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Mars, 1, false, false), 3.75);
  // Own sign and moolatrikona.
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Saturn, 9, false, false), 30);
  EXPECT_DOUBLE_EQ(saptavargajaPoints(graha::Saturn, 10, true, false), 45);
  // Temporal friends: the 2nd, 3rd, 4th, 10th, 11th and 12th signs.
  const bool friendAt[12] = {false, true, true, true, false, false, false, false, false, true, true, true};
  for (int h = 0; h < 12; ++h) EXPECT_EQ(temporalFriend(5, 5 + h), friendAt[h]) << h + 1;
}

TEST(ClassicalShadbala, CheshtaAyanaAndTheLordsOfTime) {
  EXPECT_DOUBLE_EQ(cheshtaFromKendra(10, 190, 190), 60);  // opposition: the kendra is 180
  EXPECT_DOUBLE_EQ(cheshtaFromKendra(10, 10, 10), 0);     // conjunction
  EXPECT_DOUBLE_EQ(cheshtaFromKendra(95, 350, 20), 30);   // mean and true across 0: middle 5, kendra 90
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Sun, 24), 60);
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Sun, -24), 0);
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Saturn, -12), 45);
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Moon, 12), 15);
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Mercury, -12), 45);
  EXPECT_DOUBLE_EQ(ayanaBala(graha::Venus, 0), 30);
  // JDN 2451545 (2000-01-01, a Saturday) is day 1,863,079 of the Kali count: its 360-day year
  // began on JDN 2451466, a Thursday (Jupiter), its 30-day month on JDN 2451526, a Monday.
  EXPECT_EQ(varaLord(2'451'545), graha::Saturn);
  EXPECT_EQ(abdaLord(2'451'545), graha::Jupiter);
  EXPECT_EQ(masaLord(2'451'545), graha::Moon);
  EXPECT_EQ(abdaLord(2'451'466), graha::Jupiter);
  EXPECT_EQ(abdaLord(2'451'465), (graha::Jupiter + 4) % 7);  // the year before began 360 = 3 (mod 7) days earlier
  EXPECT_EQ(varaLord(588'466), graha::Venus);                // the Kali epoch, a Friday
}

void expectWhole(const ClassicalShadbalaResult& r) {
  int vara = 0, hora = 0, abda = 0, masa = 0, tribhaga = 0;
  double yuddha = 0;
  for (int g = 0; g < 7; ++g) {
    const ClassicalGrahaBala& b = r[g];
    const ClassicalSthanaBala& s = b.sthana;
    const ClassicalKalaBala& k = b.kala;
    EXPECT_GE(s.uchcha, 0);
    EXPECT_LE(s.uchcha, 60);
    EXPECT_GE(s.saptavargaja, 7 * 1.875);
    EXPECT_LE(s.saptavargaja, 45 + 6 * 30);
    EXPECT_TRUE(s.ojayugma == 0 || s.ojayugma == 15 || s.ojayugma == 30);
    EXPECT_TRUE(s.kendradi == 15 || s.kendradi == 30 || s.kendradi == 60);
    EXPECT_TRUE(s.drekkana == 0 || s.drekkana == 15);
    EXPECT_NEAR(s.total, s.uchcha + s.saptavargaja + s.ojayugma + s.kendradi + s.drekkana, 1e-9);
    EXPECT_GE(b.dig, 0);
    EXPECT_LE(b.dig, 60);
    EXPECT_GE(k.paksha, 0);
    EXPECT_LE(k.paksha, g == graha::Moon ? 120 : 60);
    EXPECT_GE(k.ayana, 0);
    EXPECT_LE(k.ayana, 60);
    EXPECT_NEAR(k.total, k.nathonnatha + k.paksha + k.tribhaga + k.abda + k.masa + k.vara + k.hora + k.ayana + k.yuddha,
                1e-9);
    EXPECT_GE(b.cheshta, 0);
    EXPECT_LE(b.cheshta, 60);
    EXPECT_DOUBLE_EQ(b.naisargika, NAISARGIKA_BALA[g]);
    EXPECT_NEAR(b.totalVirupas, s.total + b.dig + k.total + b.cheshta + b.naisargika + b.drik, 1e-9);
    EXPECT_NEAR(b.totalRupas * 60, b.totalVirupas, 1e-9);
    EXPECT_DOUBLE_EQ(b.requiredRupas, CLASSICAL_REQUIRED_RUPAS[g]);
    EXPECT_NEAR(b.ratio, b.totalRupas / b.requiredRupas, 1e-12);
    vara += k.vara == 45, hora += k.hora == 60, abda += k.abda == 15, masa += k.masa == 30;
    tribhaga += k.tribhaga == 60;
    yuddha += k.yuddha;
  }
  EXPECT_EQ(vara, 1);
  EXPECT_EQ(hora, 1);
  EXPECT_EQ(abda, 1);
  EXPECT_EQ(masa, 1);
  EXPECT_EQ(tribhaga, 2);  // Jupiter and the lord of the third
  EXPECT_NEAR(yuddha, 0, 1e-9);
  EXPECT_DOUBLE_EQ(r[graha::Mercury].kala.nathonnatha, 60);
  EXPECT_DOUBLE_EQ(r[graha::Jupiter].kala.tribhaga, 60);
  EXPECT_DOUBLE_EQ(r[graha::Sun].cheshta, r[graha::Sun].kala.ayana);
  EXPECT_DOUBLE_EQ(r[graha::Moon].cheshta * 2, r[graha::Moon].kala.paksha);
}

TEST(ClassicalShadbala, AChartKeepsEveryRule) {
  const ClassicalShadbalaResult r = computeClassicalShadbala(kBirth, kDelhi);
  expectWhole(r);
  // 1990-05-01 was a Tuesday, and 06:30 is in the first hour after sunrise, the day lord's,
  // and in the first third of the day, Mercury's.
  EXPECT_EQ(r[graha::Mars].kala.vara, 45);
  EXPECT_EQ(r[graha::Mars].kala.hora, 60);
  EXPECT_EQ(r[graha::Mercury].kala.tribhaga, 60);
  // The Sun in Mesha with a Vrishabha lagna is in the twelfth: apoklima.
  EXPECT_EQ(r[graha::Sun].sthana.kendradi, 15);
  for (int h = 0; h < 24; h += 5) expectWhole(computeClassicalShadbala(kBirth + h * 3'600'000 + 17, kDelhi));
  const auto j = toJson(r);
  EXPECT_EQ(j["Moon"]["kala"].size(), 10u);
  EXPECT_EQ(j["Saturn"]["requiredRupas"], 5);
}

TEST(ClassicalShadbala, ThePlanetaryWarMovesStrengthToTheWinner) {
  // Jupiter and Saturn about 0.1 degree apart.
  const ClassicalShadbalaResult r = computeClassicalShadbala(kGreatConjunction, kDelhi);
  expectWhole(r);
  const double j = r[graha::Jupiter].kala.yuddha, s = r[graha::Saturn].kala.yuddha;
  EXPECT_NE(j, 0);
  EXPECT_DOUBLE_EQ(j, -s);
  const auto before = [&](int g) {
    const ClassicalKalaBala& k = r[g].kala;
    return r[g].sthana.total + r[g].dig + k.total - k.yuddha;
  };
  EXPECT_NEAR(std::fabs(j), std::fabs(before(graha::Jupiter) - before(graha::Saturn)) / (190.4 - 158.0), 1e-9);
  EXPECT_EQ(j > 0, before(graha::Jupiter) > before(graha::Saturn));
}

TEST(ClassicalShadbala, NoSunriseNoStrength) {
  try {
    (void)computeClassicalShadbala(977'400'000'000, {78.2, 15.6, std::nullopt});  // Svalbard, December
    FAIL() << "expected NO_SUNRISE";
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::NoSunrise);
  }
}

}  // namespace
}  // namespace kirav::engine
