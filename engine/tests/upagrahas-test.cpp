/*
 * Checks the points derived from the Sun, and the Gulika and Mandi longitudes, for one place. The
 * first test rebuilds the chain of five longitudes link by link from the sidereal Sun. The second
 * finds sunrise and sunset itself, derives where the Gulika part must start, and then requires
 * Gulika and Mandi to equal the ascendant at that part's start and midpoint.
 */
#include "kirav/engine/upagrahas.hpp"

#include <gtest/gtest.h>

#include "kirav/engine/lagna.hpp"
#include "kirav/engine/rise-set.hpp"
#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

TEST(Upagrahas, DhumaChainFromTheSun) {
  const Instant t = 1'000'000'000'000;
  const Upagrahas u = computeUpagrahas(t, kDelhi);
  const double sun = getSiderealSunLongitude(t);
  EXPECT_NEAR(u.dhuma.longitude, normalizeDegrees(sun + 133 + 1.0 / 3), 1e-9);
  EXPECT_NEAR(u.vyatipata.longitude, normalizeDegrees(360 - u.dhuma.longitude), 1e-9);
  EXPECT_NEAR(u.parivesha.longitude, normalizeDegrees(u.vyatipata.longitude + 180), 1e-9);
  EXPECT_NEAR(u.indrachapa.longitude, normalizeDegrees(360 - u.parivesha.longitude), 1e-9);
  EXPECT_NEAR(u.upaketu.longitude, normalizeDegrees(u.indrachapa.longitude + 16 + 2.0 / 3), 1e-9);
  // The chain closes 30 degrees short of the Sun.
  EXPECT_NEAR(normalizeDegrees(sun - u.upaketu.longitude), 30, 1e-9);
  const int lagna = computeLagna(t, kDelhi).rashi.index;
  // Houses count inclusively from the lagna sign, and adding 12 keeps the difference from going
  // negative: rashi 2 with lagna 5 gives (2 - 5 + 12) % 12 + 1 = 10.
  EXPECT_EQ(u.gulika.house, (u.gulika.rashi - lagna + 12) % 12 + 1);
}

TEST(Upagrahas, GulikaPartByWeekdayDayAndNight) {
  // Sunday 2024-01-07 and the following days in Delhi: by day the part index runs 6..0 from
  // Sunday, by night 2, 1, 0, 6, 5, 4, 3.
  constexpr int kDay[7] = {6, 5, 4, 3, 2, 1, 0};
  constexpr int kNight[7] = {2, 1, 0, 6, 5, 4, 3};
  for (int w = 0; w < 7; ++w) {
    const Instant noonUtc = utcInstant(2024, 1, 7 + w, 6, 30);  // local noon
    const Instant rise = findPrecedingSunrise(noonUtc, kDelhi);
    const Instant set = getSunset(rise, kDelhi);
    const GulikaPart d = gulikaPart(noonUtc, kDelhi);
    EXPECT_TRUE(d.day);
    // Daylight splits into eight equal parts, so index 6 on Sunday starts 6/8 of the way from
    // sunrise to sunset. The tolerance is one millisecond.
    EXPECT_NEAR(static_cast<double>(d.start - rise), (set - rise) / 8.0 * kDay[w], 1) << w;
    const Instant evening = set + 2 * 3'600'000;
    const GulikaPart n = gulikaPart(evening, kDelhi);
    EXPECT_FALSE(n.day);
    const Instant next = getSunrise(set + 60'000, kDelhi);
    EXPECT_NEAR(static_cast<double>(n.start - set), (next - set) / 8.0 * kNight[w], 1) << w;
    const Upagrahas u = computeUpagrahas(evening, kDelhi);
    EXPECT_NEAR(u.gulika.longitude, lagnaFrame(n.start, kDelhi).siderealAscendantDeg, 1e-9);
    EXPECT_NEAR(u.mandi.longitude, lagnaFrame(n.start + (n.end - n.start) / 2, kDelhi).siderealAscendantDeg, 1e-9);
  }
  // At 80 degrees north the Sun does not set around the June solstice, so there is no sunrise to
  // start from.
  EXPECT_EQ(fixture::failure([] {
              computeUpagrahas(utcInstant(2020, 6, 21), {80, 0, std::nullopt});
            }).substr(0, 10),
            "NO_SUNRISE");
  EXPECT_EQ(fixture::failure([] { computeUpagrahas(0, kDelhi, {"sayana"}); }).substr(0, 16), "INVALID_AYANAMSA");
}

}  // namespace
}  // namespace kirav::engine
