/*
 * Exercises the house calculations at a fixed birth instant in Delhi and, for the polar cases, at
 * high latitudes. The lagna computed on its own is the yardstick: each house table must agree with
 * it, and the tables must agree with one another on ascendant and midheaven. Error cases go
 * through failure(), which turns a thrown error into its code and message, so whole texts can be
 * compared. Cusps are sidereal degrees, and differences between them are wrapped at 360 before
 * they are checked.
 */
#include "kirav/engine/houses.hpp"
#include "panchang-failure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locale.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kBirth = 1'000'000'000'000;  // 2001-09-09T01:46:40Z
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

TEST(Houses, HouseOfLongitudeTakesTheHouseStartingAtItsCusp) {
  std::array<double, 12> equal{};
  // The cusps come out as 355, 25, 55 and so on up to 325, so 354.999 is still in house 12 while
  // 355 opens house 1.
  for (int k = 0; k < 12; ++k) equal[k] = std::fmod(355.0 + 30.0 * k, 360.0);  // house 1 spans 0
  // Here house 12 is the one that wraps, running from 350 to 10, which is why 0 and 5 belong to
  // it.
  std::array<double, 12> unequal = {10, 40, 75, 100, 130, 170, 190, 220, 255, 280, 310, 350};
  struct Case {
    const std::array<double, 12>* cusps;
    double longitude;
    int house;
  } cases[] = {
      {&equal, 355.0, 1},
      {&equal, 359.999, 1},
      {&equal, 0.0, 1},
      {&equal, 24.999, 1},
      {&equal, 25.0, 2},
      {&equal, 354.999, 12},
      {&equal, 325.0, 12},
      {&unequal, 10.0, 1},
      {&unequal, 39.9, 1},
      {&unequal, 40.0, 2},
      {&unequal, 349.99, 11},
      {&unequal, 350.0, 12},
      {&unequal, 5.0, 12},
      {&unequal, 0.0, 12},
      {&unequal, std::numeric_limits<double>::quiet_NaN(), 1},  // nothing matches: house 1
  };
  for (const auto& c : cases) EXPECT_EQ(houseOfLongitude(c.longitude, *c.cusps), c.house) << c.longitude;
}

TEST(Houses, WholeSignStartsAtTheLagnaSignAndEqualAtTheLagnaDegree) {
  const LagnaPoint lagna = computeLagna(kBirth, kDelhi);
  const HouseTable whole = computeBhava(kBirth, kDelhi, {"lahiri", "en", "whole-sign"});
  const HouseTable equal = computeBhava(kBirth, kDelhi, {"lahiri", "en", "equal"});
  const HouseTable kp = computeBhava(kBirth, kDelhi, {"lahiri", "en", "placidus-kp"});
  EXPECT_EQ(whole.system, "whole-sign");
  // The sign index counts from 0, so index 4 would put the first cusp at 120 degrees.
  EXPECT_DOUBLE_EQ(whole.houses[0].cuspLongitude, 30.0 * lagna.rashi.index);
  EXPECT_EQ(whole.houses[0].degreeInRashi, 0.0);
  EXPECT_DOUBLE_EQ(equal.houses[0].cuspLongitude, lagna.siderealLongitude);
  EXPECT_NEAR(kp.houses[0].cuspLongitude, lagna.siderealLongitude, 1e-9);
  // Array index 9 is the tenth house, whose Placidus cusp is the midheaven itself.
  EXPECT_NEAR(kp.houses[9].cuspLongitude, kp.mcLongitude, 1e-9);
  for (const HouseTable* t : {&whole, &equal, &kp}) {
    EXPECT_DOUBLE_EQ(t->ascendantLongitude, lagna.siderealLongitude);
    // The midheaven is reported whatever the system, even where it need not fall on the tenth
    // cusp.
    EXPECT_DOUBLE_EQ(t->mcLongitude, kp.mcLongitude);
    for (int k = 0; k < 12; ++k) {
      EXPECT_EQ(t->houses[k].house, k + 1);
      EXPECT_EQ(t->houses[k].rashi.index, rashiIndex(t->houses[k].cuspLongitude));
      EXPECT_EQ(t->houses[k].rashi.name, localeTable("en").masaNames[t->houses[k].rashi.index]);
      // Opposite cusps are 180 degrees apart in every system.
      if (k < 6) {
        // Adding 360 before fmod keeps the difference positive: cusps at 200 and 20 give -180 +
        // 360 = 180.
        EXPECT_NEAR(std::fmod(t->houses[k + 6].cuspLongitude - t->houses[k].cuspLongitude + 360.0, 360.0), 180.0, 1e-9)
            << t->system << " " << k;
      }
    }
  }
  for (int k = 1; k < 12; ++k)
    EXPECT_NEAR(std::fmod(whole.houses[k].cuspLongitude - whole.houses[k - 1].cuspLongitude + 360.0, 360.0), 30.0,
                1e-9);
}

TEST(Houses, PlacidusFailsCircumpolarWhereWholeSignAndEqualStillWork) {
  bool sawCircumpolar = false;
  // Whether a cusp is undefined depends on the time of day, so the hours are tried until one
  // fails. The other two systems are still checked at that failing hour, because the loop
  // condition is tested only afterwards.
  for (int h = 0; h < 24 && !sawCircumpolar; ++h) {
    const Instant t = kBirth + h * 3'600'000;
    const GeoLocation north{70, 25, std::nullopt};
    const std::string e = failure([&] { computeBhava(t, north, {"lahiri", "en", "placidus-kp"}); });
    if (!e.empty()) {
      EXPECT_TRUE(e.starts_with("CIRCUMPOLAR: Placidus cusp ")) << e;
      EXPECT_TRUE(e.ends_with(" undefined at latitude 70.00° (circumpolar). Use 'whole-sign' or 'equal'.")) << e;
      sawCircumpolar = true;
    }
    EXPECT_EQ(failure([&] { computeBhava(t, north, {"lahiri", "en", "whole-sign"}); }), "");
    EXPECT_EQ(failure([&] { computeBhava(t, north, {"lahiri", "en", "equal"}); }), "");
  }
  // Without this the message checks above could be skipped for all 24 hours and the test would
  // still pass.
  EXPECT_TRUE(sawCircumpolar);
  // Beyond the polar circle some frames never settle within the 60 rounds allowed there.
  EXPECT_EQ(failure([] { placidusCuspsTropical(153.75, 23.44, 83.85); }),
            "PLACIDUS_DIVERGED: Placidus cusp 11 did not converge");
  // The latitude is the last argument, and the message rounds it to two decimals, -80.123 becoming
  // -80.12.
  EXPECT_EQ(failure([] { placidusCusp(11, 100, 10, 23.44, -80.123); }),
            "CIRCUMPOLAR: Placidus cusp 11 undefined at latitude -80.12° (circumpolar). Use 'whole-sign' or 'equal'.");
}

TEST(Houses, BadInputGetsTheExactErrors) {
  // Midnight UTC on 1 January 2101, the first instant past the accepted years.
  const Instant y2101 = 4'133'980'800'000;
  struct Case {
    Instant t;
    GeoLocation loc;
    BhavaOptions options;
    const char* expected;
  } cases[] = {
      {kBirth,
       kDelhi,
       {"lahiri", "en", "koch"},
       "INVALID_INPUT: unknown house system \"koch\"; expected one of whole-sign, equal, placidus-kp"},
      {kBirth,
       kDelhi,
       {"lahiri", "en", "Whole-Sign"},
       "INVALID_INPUT: unknown house system \"Whole-Sign\"; expected one of whole-sign, equal, placidus-kp"},
      {y2101, kDelhi, {}, "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 2101"},
      {kBirth,
       {0, 181, std::nullopt},
       {},
       "INVALID_LONGITUDE: Longitude must be a finite number between -180 and 180, got 181"},
      {kBirth, kDelhi, {"fagan", "en", "equal"}, "INVALID_AYANAMSA: Unknown ayanamsa type: fagan"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure([&] { computeBhava(c.t, c.loc, c.options); }), c.expected);
}

TEST(Houses, SripatiCuspsTrisectTheQuadrants) {
  // The arc from 350 to 70 is 80 degrees and the one from 70 to 170 is 100, so their houses are
  // 80/3 and 100/3 wide. The second cusp is 350 + 26.67 - 360 = 16.67.
  const auto c = sripatiCusps(350.0, 250.0);  // A = 350, M = 250, I = 70, D = 170
  const double expected[] = {350, 350 + 80.0 / 3 - 360, 350 + 160.0 / 3 - 360, 70,  70 + 100.0 / 3,  70 + 200.0 / 3,
                             170, 170 + 80.0 / 3,       170 + 160.0 / 3,       250, 250 + 100.0 / 3, 250 + 200.0 / 3};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(c[k], expected[k], 1e-9) << k;
  const LagnaPoint plain = computeSripatiLagna(kBirth, kDelhi);
  // The cusps are optional and stay unset unless the caller asks for them with the last argument.
  EXPECT_FALSE(plain.cusps);
  const LagnaPoint withCusps = computeSripatiLagna(kBirth, kDelhi, "lahiri", "en", {true});
  ASSERT_TRUE(withCusps.cusps);
  EXPECT_DOUBLE_EQ((*withCusps.cusps)[0], withCusps.siderealLongitude);
  const HouseTable kp = computeBhava(kBirth, kDelhi, {"lahiri", "en", "placidus-kp"});
  EXPECT_NEAR((*withCusps.cusps)[9], kp.mcLongitude, 1e-9);
}

}  // namespace
}  // namespace kirav::engine
