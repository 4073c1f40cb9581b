#include "kirav/engine/kp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kirav/engine/chart-tables.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

// Degrees, minutes, seconds of arc.
double dms(int d, int m, int s) { return d + m / 60.0 + s / 3600.0; }

TEST(Kp, SubLordsAtKnownTableRows) {
  // Rows of the standard KP sub table (sign lord, star lord, sub lord from the start of the
  // row); each is checked just inside its start and just before its end.
  struct Row {
    double from, to;
    const char *sign, *star, *sub;
  } rows[] = {
      {dms(0, 0, 0), dms(0, 46, 40), "Mars", "Ketu", "Ketu"},
      {dms(0, 46, 40), dms(3, 0, 0), "Mars", "Ketu", "Venus"},
      {dms(3, 0, 0), dms(3, 40, 0), "Mars", "Ketu", "Sun"},
      {dms(3, 40, 0), dms(4, 46, 40), "Mars", "Ketu", "Moon"},
      {dms(5, 33, 20), dms(7, 33, 20), "Mars", "Ketu", "Rahu"},
      {dms(11, 26, 40), dms(13, 20, 0), "Mars", "Ketu", "Mercury"},
      {dms(13, 20, 0), dms(15, 33, 20), "Mars", "Venus", "Venus"},
      {dms(26, 40, 0), dms(27, 20, 0), "Mars", "Sun", "Sun"},
      {dms(28, 26, 40), dms(29, 13, 20), "Mars", "Sun", "Mars"},
      // Krittika's Rahu sub crosses into Vrishabha: the table splits it at 30 degrees.
      {dms(29, 13, 20), dms(30, 0, 0), "Mars", "Sun", "Rahu"},
      {dms(30, 0, 0), dms(31, 13, 20), "Venus", "Sun", "Rahu"},
      {dms(346, 40, 0), dms(347, 33, 20), "Jupiter", "Mercury", "Mercury"},
      {dms(358, 6, 40), dms(360, 0, 0), "Jupiter", "Mercury", "Saturn"},
  };
  for (const Row& r : rows)
    for (double l : {r.from + 1.0 / 3600, r.to - 1.0 / 3600}) {
      const KpPoint p = computeKpSubLord(l);
      EXPECT_EQ(p.signLord, r.sign) << l;
      EXPECT_EQ(p.starLord, r.star) << l;
      EXPECT_EQ(p.subLord, r.sub) << l;
    }
  const KpPoint bharani = computeKpSubLord(dms(13, 20, 0));
  EXPECT_EQ(bharani.starLord, "Venus");
  EXPECT_EQ(bharani.subLord, "Venus");
  EXPECT_EQ(computeKpSubLord(0).subLord, "Ketu");
  EXPECT_EQ(computeKpSubLord(-0.5).rashi, 11);  // normalised
  EXPECT_EQ(fixture::failure([] { computeKpSubLord(std::nan("")); }),
            "RangeError: longitude must be a finite number, got NaN");
  EXPECT_EQ(fixture::failure([] { computeKpSubLord(INFINITY); }),
            "RangeError: longitude must be a finite number, got Infinity");
}

// Walking the zodiac in one-arcsecond steps finds every sub boundary; with the sign
// boundaries the table has its 249 rows, and every boundary sits on the Vimshottari grid to
// within one arcsecond.
TEST(Kp, TheFullTableHas249Rows) {
  int rows = 1;
  KpPoint prev = computeKpSubLord(0.5 / 3600);
  double worst = 0;
  for (int s = 1; s < 360 * 3600; ++s) {
    const double l = (s + 0.5) / 3600;
    const KpPoint p = computeKpSubLord(l);
    if (p.subLord == prev.subLord && p.starLord == prev.starLord && p.signLord == prev.signLord) continue;
    ++rows;
    // Expected boundary: a sign start or a cumulative Vimshottari span inside a nakshatra.
    const double boundary = s / 3600.0;
    double best = std::fabs(boundary - 30 * std::round(boundary / 30));
    const int n = static_cast<int>(std::floor(boundary / NAKSHATRA_SPAN + 1e-9));
    double cum = n * NAKSHATRA_SPAN;
    const int first = static_cast<int>(std::find(KP_SUB_ORDER.begin(), KP_SUB_ORDER.end(), NAKSHATRA_LORDS[n % 27]) -
                                       KP_SUB_ORDER.begin());
    for (int k = 0; k < 9; ++k) {
      best = std::min(best, std::fabs(boundary - cum));
      cum += VIMSHOTTARI_YEARS_BY_GRAHA[KP_SUB_ORDER[(first + k) % 9]] / 120.0 * NAKSHATRA_SPAN;
    }
    worst = std::max(worst, best * 3600);
    prev = p;
  }
  EXPECT_EQ(rows, 249);
  EXPECT_LE(worst, 1.0);
  std::printf("KP sub table: %d rows, largest boundary offset %.3f arcsec\n", rows, worst);
}

TEST(Kp, SignificatorsCollectOwnStarAndOwnedHouses) {
  // Mesha lagna; the Sun at 2 degrees Simha (Magha, star lord Ketu) in the 5th; Ketu in the
  // 11th (Kumbha).
  const RashiChart c = fixture::chartAt(15, {122, 35, 72, 102, 140, 190, 205, 130, 310});
  const KpSignificators s = computeKpSignificators(c);
  // Sun: own house 5, star lord Ketu's house 11, owns Simha (5); Ketu owns nothing.
  EXPECT_EQ(s.byPlanet[0], (std::vector<int>{5, 11}));
  // Rahu at 130 (Magha too): house 5, star lord Ketu in 11.
  EXPECT_EQ(s.byPlanet[7], (std::vector<int>{5, 11}));
  for (int h = 0; h < 12; ++h)
    for (const auto& name : s.byHouse[h]) {
      const int g = *grahaIndex(name);
      EXPECT_TRUE(std::count(s.byPlanet[g].begin(), s.byPlanet[g].end(), h + 1));
    }
  EXPECT_EQ(s.byHouse[4].front(), "Sun");
}

TEST(Kp, CuspsAndPrashnaUsePlacidusAndKrishnamurti) {
  const GeoLocation delhi{28.6139, 77.209, std::nullopt};
  const Instant t = 1'700'000'000'000;
  const auto cusps = computeKpCuspalSubLords(t, delhi);
  const HouseTable table = computeBhava(t, delhi, {"krishnamurti", "en", "placidus-kp"});
  for (int h = 0; h < 12; ++h) EXPECT_EQ(cusps[h].longitude, table.houses[h].cuspLongitude);
  const RashiChart prashna = computePrashnaChart(t, delhi);
  EXPECT_EQ(prashna.bhava.system, "placidus-kp");
  EXPECT_EQ(prashna.bhava.houses[0].cuspLongitude, table.houses[0].cuspLongitude);
  EXPECT_EQ(fixture::failure([&] { computeKpCuspalSubLords(t, {89.9, 0, std::nullopt}); }).substr(0, 5), "CIRCU");
}

}  // namespace
}  // namespace kirav::engine
