/*
 * Pins the ayanamsa offsets at J2000 and their growth over a century, then checks what is built on
 * them: sidereal longitudes, nakshatra and pada, and sign. The order of trust runs the same way,
 * since the longitude tests take getAyanamsa as given and expect a sidereal value to equal the
 * tropical one minus it. The tests share no state beyond two constant instants. Bad type names and
 * instants out of range must come back as PanchangError with a matching code.
 */
#include "kirav/engine/ayanamsa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/sun.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kJ2000 = 946728000000;              // 2000-01-01T12:00:00Z, T = 0
constexpr Instant kMarchEquinox2024 = 1710903960000;  // 2024-03-20T03:06Z

// At T = 0 the precession terms are zero, so the result is the type's own constant.
TEST(Ayanamsa, EveryTypeHasItsOffsetAtJ2000) {
  struct Case {
    const char* type;
    double degrees;
  };
  const Case cases[] = {{"lahiri", 23.863801},
                        {"true-chitra", 23.863201},
                        {"krishnamurti", 23.784196},
                        {"thirukanitham", 23.882257},
                        {"raman", 22.410791}};
  for (const Case& c : cases) EXPECT_NEAR(getAyanamsa(kJ2000, c.type), c.degrees, 1e-12) << c.type;
  // Exact equality, because nothing is added to the constant at T = 0; leaving the type out must
  // mean "lahiri".
  EXPECT_EQ(getAyanamsa(kJ2000), 23.863801);
  EXPECT_EQ(getAyanamsa(kJ2000, "lahiri"), 23.863801);
}

TEST(Ayanamsa, ChitrapakshaIsATrueAyanamsaOnTT) {
  // On TT this instant lies about 64 s after T = 0. That moves the mean value by roughly 0.0001",
  // well inside the tolerances below.
  const double T = julianCenturiesTT(kJ2000);
  const double mean = meanChitrapakshaAyanamsa(T);
  // The epoch value carried to J2000: 23 deg 51' 25.53" mean, 24.16" below "lahiri".
  EXPECT_NEAR(mean, 23.857091, 1e-5);
  // (23.863801 - 23.857091) * 3600 = 24.156".
  EXPECT_NEAR((getAyanamsa(kJ2000) - mean) * 3600, 24.16, 0.01);
  // True = mean + nutation in longitude (-13.93" at J2000).
  EXPECT_NEAR((getAyanamsa(kJ2000, "chitrapaksha") - mean) * 3600, -13.93, 0.01);
  // One century on: the IAU 2006 rate, 5028.796195" + 1.1054348" + ..., not the 5029.0966" of the rest.
  const double century = meanChitrapakshaAyanamsa(1.0) - meanChitrapakshaAyanamsa(0.0);
  // At T = 1 each power of T is 1, so the coefficients simply add up, and the epoch constant
  // cancels in the subtraction.
  EXPECT_NEAR(century * 3600, 5028.796195 + 1.1054348 + 0.00007964 - 0.000023857, 1e-6);
  // Listed, accepted everywhere a type is checked, and the sidereal longitudes follow it.
  EXPECT_EQ(std::count(std::begin(AYANAMSA_TYPES), std::end(AYANAMSA_TYPES), "chitrapaksha"), 1);
  EXPECT_NO_THROW(checkAyanamsaType("chitrapaksha"));
  // Adding the ayanamsa back must restore the tropical longitude, which fails if the Sun is
  // shifted by another type's value.
  EXPECT_NEAR(
      normalizeDegrees(getSiderealSunLongitude(kMarchEquinox2024, "chitrapaksha") +
                       getAyanamsa(kMarchEquinox2024, "chitrapaksha") - sunApparentLongitude(kMarchEquinox2024)),
      0.0, 1e-9);
}

TEST(Ayanamsa, GrowsWithThePrecessionPolynomial) {
  // One Julian century after J2000: (5029.0966 + 1.112 - 0.000006) / 3600 degrees more.
  const Instant century = kJ2000 + 36525LL * 86'400'000;
  EXPECT_NEAR(getAyanamsa(century) - 23.863801, (5029.0966 + 1.112 - 0.000006) / 3600.0, 1e-12);
  // At T = -1 the odd terms change sign and the square term does not, so a wrong sign on 1.112
  // that one direction might hide shows up here. The LL keeps the product, 3,155,760,000,000 ms,
  // in 64 bits.
  const Instant before = kJ2000 - 36525LL * 86'400'000;
  EXPECT_NEAR(getAyanamsa(before) - 23.863801, (-5029.0966 + 1.112 + 0.000006) / 3600.0, 1e-12);
}

// Names are matched exactly: a capital, a leading space, an underscore for the hyphen or an empty
// text is enough to be refused.
TEST(Ayanamsa, UnlistedTypesAreRejectedByName) {
  for (const std::string type : {"Lahiri", "lahri", "", "fagan-bradley", "true_chitra", " lahiri"}) {
    try {
      (void)getAyanamsa(kJ2000, type);
      // Reached when nothing was thrown; without it a type that is wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "accepted '" << type << "'";
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), PanchangErrorCode::InvalidAyanamsa);
      EXPECT_EQ(std::string(e.what()), "Unknown ayanamsa type: " + type);
    }
    // The functions that take a type and pass it on must refuse it too, not fall back to a
    // default.
    EXPECT_THROW(getSiderealSunLongitude(kJ2000, type), PanchangError);
    EXPECT_THROW(siderealGrahaLongitudes(kJ2000, type), PanchangError);
  }
  // An outside text is echoed but bounded.
  const std::string huge(100000, 'x');
  try {
    (void)getAyanamsa(kJ2000, huge);
    ADD_FAILURE();
  } catch (const PanchangError& e) {
    EXPECT_LT(std::string(e.what()).size(), 200u);
  }
}

TEST(Ayanamsa, InstantsBeyondTheDateRangeAreInvalidDates) {
  // The limit is 8.64e15 ms, 100 million days either side of 1970. The first value past each end
  // is tried, then the integer extremes, where careless arithmetic on the instant would overflow.
  for (Instant t : {Instant{8'640'000'000'000'001}, Instant{-8'640'000'000'000'001}, INT64_MAX, INT64_MIN}) {
    try {
      (void)getSiderealMoonLongitude(t);
      ADD_FAILURE() << t;
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate) << t;
    }
  }
  // The upper limit itself is still accepted.
  EXPECT_NO_THROW((void)getAyanamsa(8'640'000'000'000'000));
}

TEST(SiderealLongitudes, WrapBelowZeroIntoTheLastSigns) {
  // Just after the equinox the tropical Sun is near 0 and the sidereal one near 336.
  for (Instant t : {kMarchEquinox2024, kMarchEquinox2024 + 3'600'000, kMarchEquinox2024 - 3'600'000}) {
    // An hour after the equinox the sum is about 0.04 - 24.20 = -24.16, which wraps to 335.84. An
    // hour before, it is 359.96 - 24.20 = 335.76 with no wrap, so both branches are covered.
    const double s = getSiderealSunLongitude(t);
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 360.0);
    EXPECT_GT(s, 335.0);
    // std::remainder gives the shortest signed arc, so two values a full turn apart count as
    // equal.
    EXPECT_NEAR(std::remainder(s - (sunApparentLongitude(t) - getAyanamsa(t)), 360.0), 0.0, 1e-9);
  }
  for (int i = 0; i < 100; ++i) {
    // Steps of about 27.15 days, the last one some 7.4 years after J2000.
    const Instant t = kJ2000 + i * 2'345'678'901LL;
    const double m = getSiderealMoonLongitude(t, "raman");
    EXPECT_GE(m, 0.0);
    EXPECT_LT(m, 360.0);
    EXPECT_NEAR(std::remainder(m - (moonApparentLongitude(t) - getAyanamsa(t, "raman")), 360.0), 0.0, 1e-9);
  }
}

TEST(SiderealGrahaLongitudes, SubtractOneAyanamsaFromEveryBody) {
  const Instant t = 1704067200000;  // 2024-01-01T00:00:00Z
  const double a = getAyanamsa(t, "krishnamurti");
  const GrahaLongitudes g = siderealGrahaLongitudes(t, "krishnamurti");
  // Compares on the circle: the raw tropical difference may be negative and Rahu + 180 may pass
  // 360, while the results are normalised.
  const auto same = [](double x, double y) { return std::fabs(std::remainder(x - y, 360.0)) < 1e-9; };
  EXPECT_TRUE(same(g.Sun, sunApparentLongitude(t) - a));
  EXPECT_TRUE(same(g.Moon, moonApparentLongitude(t) - a));
  EXPECT_TRUE(same(g.Mars, planetLongitude(Planet::Mars, t) - a));
  EXPECT_TRUE(same(g.Mercury, planetLongitude(Planet::Mercury, t) - a));
  EXPECT_TRUE(same(g.Jupiter, planetLongitude(Planet::Jupiter, t) - a));
  EXPECT_TRUE(same(g.Venus, planetLongitude(Planet::Venus, t) - a));
  EXPECT_TRUE(same(g.Saturn, planetLongitude(Planet::Saturn, t) - a));
  EXPECT_TRUE(same(g.Rahu, meanLunarNode(t) - a));
  EXPECT_TRUE(same(g.Ketu, g.Rahu + 180.0));
  // Exact, not near: the combined and the single-body functions must agree to the last bit.
  EXPECT_EQ(g.Sun, getSiderealSunLongitude(t, "krishnamurti"));
  EXPECT_EQ(g.Moon, getSiderealMoonLongitude(t, "krishnamurti"));

  // The node mode may move Rahu and Ketu but must leave the other bodies alone, as the exact
  // Saturn comparison below shows.
  const GrahaLongitudes tn = siderealGrahaLongitudes(t, "krishnamurti", NodeMode::True);
  EXPECT_TRUE(same(tn.Rahu, trueLunarNode(t) - a));
  EXPECT_TRUE(same(tn.Ketu, tn.Rahu + 180.0));
  EXPECT_EQ(tn.Saturn, g.Saturn);
  for (double v : {g.Sun, g.Moon, g.Mars, g.Mercury, g.Jupiter, g.Venus, g.Saturn, g.Rahu, g.Ketu}) {
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 360.0);
  }
}

TEST(NakshatraInfo, DividesTheZodiacIntoNakshatrasAndPadas) {
  struct Case {
    double longitude;
    int index;
    const char* name;
    int pada;
    // Expected after rounding, degrees to four decimals and percent to two, which is why a
    // tolerance of 1e-12 is enough.
    double degrees, percent;
  };
  // A nakshatra spans 40/3 degrees and a pada 10/3. For 200.123456 the quotient is 15.009, so the
  // index is 15, which starts at 200. The remaining 0.123456 rounds to 0.1235 and is 0.93 percent
  // of the span.
  const Case cases[] = {
      {0.0, 0, "Ashwini", 1, 0.0, 0.0},
      {3.3333333333333335, 0, "Ashwini", 2, 3.3333, 25.0},
      {13.333333333333334, 1, "Bharani", 1, 0.0, 0.0},
      {100.0, 7, "Pushya", 3, 6.6667, 50.0},  // 100 = 30 padas exactly: pada 3 begins here
      {200.123456, 15, "Vishakha", 1, 0.1235, 0.93},
      {359.9999, 26, "Revati", 4, 13.3332, 100.0},  // 99.99925 rounds up
      {360.0, 0, "Ashwini", 1, 0.0, 0.0},           // normalised
      {-0.5, 26, "Revati", 4, 12.8333, 96.25},      // normalised
      // Sign boundaries open a pada; 40/3 rounding must not leave them in the pada before.
      {30.0, 2, "Krittika", 2, 3.3333, 25.0},
      {350.0, 26, "Revati", 2, 3.3333, 25.0},
  };
  for (const Case& c : cases) {
    const NakshatraInfo n = nakshatraInfo(c.longitude);
    EXPECT_EQ(n.index, c.index) << c.longitude;
    EXPECT_EQ(n.name, c.name) << c.longitude;
    EXPECT_EQ(n.pada, c.pada) << c.longitude;
    EXPECT_NEAR(n.degreesInNakshatra, c.degrees, 1e-12) << c.longitude;
    EXPECT_NEAR(n.completionPercentage, c.percent, 1e-12) << c.longitude;
    // A longitude alone says nothing about time, so no end time is filled in.
    EXPECT_FALSE(n.endTime.has_value());
  }
  // Names follow the language code, and an unknown code falls back to English.
  EXPECT_EQ(nakshatraInfo(13.333333333333334, "hi").name, "भरणी");
  EXPECT_EQ(nakshatraInfo(359.0, "xx").name, "Revati");
}

TEST(Rashi, IndexAndDegreeWithinTheSign) {
  struct Case {
    double longitude;
    int index;
    double degree;
  };
  // A boundary belongs to the sign it opens, so 30.0 is sign 1 at degree 0. Input outside the
  // circle is normalised first: -10 becomes 350, sign 11 at 20 degrees.
  for (const Case c : {Case{0.0, 0, 0.0}, Case{29.999, 0, 29.999}, Case{30.0, 1, 0.0}, Case{359.5, 11, 29.5},
                       Case{365.0, 0, 5.0}, Case{-10.0, 11, 20.0}}) {
    EXPECT_EQ(rashiIndex(c.longitude), c.index) << c.longitude;
    EXPECT_NEAR(degreeInRashi(c.longitude), c.degree, 1e-9) << c.longitude;
  }
}

TEST(NormalizeDegrees, KeepsEveryValueInsideTheCircle) {
  struct Case {
    double in, out;
  };
  // -1e-20 is the hard case: adding 360 to it rounds to exactly 360.0 in a double, which must
  // still be folded to 0. The last value is the largest double below 360 and must pass unchanged.
  for (const Case c : {Case{0.0, 0.0}, Case{360.0, 0.0}, Case{720.5, 0.5}, Case{-1e-20, 0.0}, Case{-90.0, 270.0},
                       Case{359.99999999999994, 359.99999999999994}}) {
    const double r = normalizeDegrees(c.in);
    EXPECT_EQ(r, c.out) << c.in;
    EXPECT_LT(r, 360.0);
  }
}

}  // namespace
}  // namespace kirav::engine
