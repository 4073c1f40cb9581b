#include "kirav/engine/lagna.hpp"
#include "panchang-failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

constexpr int64_t kHour = 3'600'000;
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

TEST(Lagna, PointTakesSignNakshatraAndPadaOfTheLongitude) {
  struct Case {
    double longitude;
    int rashi;
    double degree;
    int nakshatra;
    int pada;
  } cases[] = {
      {0.0, 0, 0.0, 0, 1},
      {360.0, 0, 0.0, 0, 1},
      {-0.0, 0, 0.0, 0, 1},
      {30.0, 1, 0.0, 2, 2},  // 0 Vrishabha is Krittika pada 2
      {NAKSHATRA_SPAN - 1e-9, 0, NAKSHATRA_SPAN - 1e-9, 0, 4},
      {NAKSHATRA_SPAN, 0, NAKSHATRA_SPAN, 1, 1},
      {359.9999999, 11, 29.9999999, 26, 4},
      {-10.0, 11, 20.0, 26, 2},  // 20 Meena opens Revati pada 2
      {10.0, 0, 10.0, 0, 4},     // 10 Mesha opens Ashwini pada 4
  };
  for (const auto& c : cases) {
    const LagnaPoint p = lagnaPointOf(c.longitude);
    EXPECT_EQ(p.rashi.index, c.rashi) << c.longitude;
    EXPECT_NEAR(p.degreeInRashi, c.degree, 1e-9) << c.longitude;
    EXPECT_EQ(p.nakshatra.index, c.nakshatra) << c.longitude;
    EXPECT_EQ(p.pada, c.pada) << c.longitude;
  }
  const LagnaPoint hi = lagnaPointOf(45.0, "hi");
  EXPECT_EQ(hi.rashi.name, "वृषभ");
  EXPECT_EQ(lagnaPointOf(45.0).rashi.name, "Vrishabha");
  EXPECT_EQ(lagnaPointOf(45.0).nakshatra.name, "Rohini");
}

TEST(Lagna, AscendantRisesThroughEverySignInADay) {
  // The tropical ascendant at the equator with RAMC 0 is 90 degrees (Cancer rising).
  EXPECT_NEAR(tropicalAscendant(0, 23.44, 0), 90.0, 1e-9);
  EXPECT_NEAR(tropicalMidheaven(0, 23.44), 0.0, 1e-9);
  EXPECT_NEAR(tropicalMidheaven(90, 23.44), 90.0, 1e-9);
  const Instant t0 = 1'700'000'000'000;
  int seen = 0;
  for (int i = 0; i < 24 * 4; ++i) seen |= 1 << computeLagna(t0 + i * 15 * 60'000, kDelhi).rashi.index;
  EXPECT_EQ(seen, 0xFFF);
}

// At latitudes where sunrise times change by hours from one day to the next, stepping a fixed
// 22 hours can skip to a sunrise after the birth; the preceding sunrise must never be later
// than the instant, and no other sunrise may lie between the two.
TEST(Lagna, PrecedingSunriseIsTheLastOneAtOrBeforeTheInstant) {
  const GeoLocation places[] = {kDelhi,
                                {64.5, 25.0, std::nullopt},
                                {66.0, -18.0, std::nullopt},
                                {-54.8, -68.3, std::nullopt},
                                {0, 0, std::nullopt}};
  int checked = 0;
  for (const auto& loc : places)
    for (int d = 0; d < 365; d += 7)
      for (int h : {0, 5, 11, 17, 23}) {
        const Instant t = 1'704'067'200'000 + d * 86'400'000LL + h * kHour + 12'345;
        Instant s = 0;
        try {
          s = findPrecedingSunrise(t, loc);
        } catch (const PanchangError& e) {
          EXPECT_EQ(e.code(), PanchangErrorCode::NoSunrise);
          continue;
        }
        ASSERT_LE(s, t) << loc.latitude << " " << t;
        EXPECT_GE(s, t - 30 * kHour);
        const auto next = findHorizonEvent(Body::Sun, HorizonEvent::Rise, s + 60'000, loc, 2);
        if (next) {
          EXPECT_GT(*next, t) << loc.latitude << " " << t;
        }
        ++checked;
      }
  EXPECT_GT(checked, 1000);
}

// The first sunrise after a polar night (or after the midnight sun, south of the Antarctic
// circle) lies hours after these instants and none lies in the 30 hours before: there is no
// preceding sunrise, and the later one must not stand in for it.
TEST(Lagna, NoPrecedingSunriseAtTheEndOfAPolarNight) {
  const Instant day = 86'400'000;
  struct Case {
    GeoLocation loc;
    Instant t;
  } cases[] = {
      {{69.65, 18.96, std::nullopt}, 1'704'067'200'000 + 13 * day + 18 * kHour + 12'345},  // 2024-01-14 18:00Z
      {{69.65, 18.96, std::nullopt}, 1'704'067'200'000 + 13 * day + 22 * kHour + 12'345},
      {{-68.0, 77.0, std::nullopt}, 1'704'067'200'000 + 184 * day + 18 * kHour + 12'345},  // 2024-07-03 18:00Z
      {{-68.0, 77.0, std::nullopt}, 1'704'067'200'000 + 185 * day + 6 * kHour + 12'345},
  };
  for (const auto& c : cases) {
    const std::string e = failure([&] { findPrecedingSunrise(c.t, c.loc); });
    EXPECT_TRUE(e.starts_with("NO_SUNRISE: No sunrise found within 1.25 days")) << c.loc.latitude << " " << e;
    EXPECT_TRUE(failure([&] { computeHoraLagna(c.t, c.loc); }).starts_with("NO_SUNRISE")) << c.loc.latitude;
  }
}

TEST(Lagna, TimeLagnasAdvanceFromTheSunAtSunrise) {
  const Instant t = 1'704'100'000'000;  // 2024-01-01T09:06:40Z, afternoon in Delhi
  const Instant sunrise = findPrecedingSunrise(t, kDelhi);
  const double sun = getSiderealSunLongitude(sunrise);
  const double hours = static_cast<double>(t - sunrise) / kHour;
  EXPECT_NEAR(computeHoraLagna(t, kDelhi).siderealLongitude, normalizeDegrees(sun + 30 * hours), 1e-9);
  EXPECT_NEAR(computeGhatiLagna(t, kDelhi).siderealLongitude, normalizeDegrees(sun + 30 * hours * 60 / 24), 1e-9);
  EXPECT_NEAR(computeBhavaLagna(t, kDelhi).siderealLongitude, normalizeDegrees(sun + 15 * hours), 1e-9);
  // At the sunrise itself all three are the Sun.
  EXPECT_NEAR(computeBhavaLagna(sunrise, kDelhi).siderealLongitude, sun, 1e-9);
}

TEST(Lagna, BadInputAndPolarNightGetTheExactErrors) {
  const Instant midDecember = 1'702'641'600'000;  // 2023-12-15T12:00:00Z
  const GeoLocation tromso{69.65, 18.96, std::nullopt};
  const std::string polar = failure([&] { computeHoraLagna(midDecember, tromso); });
  EXPECT_TRUE(polar.starts_with("NO_SUNRISE: No sunrise found within 1.25 days for (69.65°, 18.96°) near ")) << polar;
  EXPECT_TRUE(polar.ends_with("This location may be experiencing midnight sun or polar night.")) << polar;
  EXPECT_EQ(failure([&] { computeLagna(-2'208'988'800'001, kDelhi); }),
            "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 1899");
  EXPECT_EQ(failure([&] {
              computeGhatiLagna(midDecember, {-91, 0, std::nullopt});
            }),
            "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got -91");
  EXPECT_EQ(failure([&] { computeLagna(midDecember, kDelhi, "sayana"); }),
            "INVALID_AYANAMSA: Unknown ayanamsa type: sayana");
}

}  // namespace
}  // namespace kirav::engine
