// The computed birth facts: sidereal time from the midheaven, Julian day, dasha balance and
// the degree and clock formats, at the edges where rounding goes wrong.

#include "kirav/jyotish/sidereal-time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kirav::jyotish {
namespace {

TEST(SiderealTime, DegreeTextFloorsAfterTheNudge) {
  const struct {
    double degrees;
    const char* text;
  } cases[] = {
      {0, "0\u00B000\u203200\u2033"},
      {29.9999999, "29\u00B059\u203259\u2033"},  // never rounds up into the next sign
      {12.5, "12\u00B030\u203200\u2033"},
      {1.0 / 60 * 7, "0\u00B007\u203200\u2033"},  // 0.11666.. * 3600 lies a hair below 420
      {23.85, "23\u00B051\u203200\u2033"},
      {359.99972222, "359\u00B059\u203258\u2033"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDegreesMinutesSeconds(c.degrees), c.text) << c.degrees;
}

TEST(SiderealTime, ClockTextRoundsAndWrapsAtOneDay) {
  const struct {
    double seconds;
    const char* text;
  } bySecond[] = {
      {0, "00:00:00"},       {1.4, "00:00:01"},     {1.5, "00:00:02"},
      {86399.4, "23:59:59"}, {86399.5, "00:00:00"},  // rounds to 86,400 s
      {-1, "23:59:59"},      {90000, "01:00:00"},   {45296, "12:34:56"},
  };
  for (const auto& c : bySecond) EXPECT_EQ(formatClockHours(c.seconds / 3600), c.text) << c.seconds;
  EXPECT_THROW(formatClockHours(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  try {
    formatClockHours(std::numeric_limits<double>::infinity());
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), kFiniteSiderealTimeRequired);
  }
}

TEST(SiderealTime, JulianDayAndDashaBalanceTexts) {
  EXPECT_EQ(julianDayText(0), "2440587.50000");
  EXPECT_EQ(julianDayText(946728000000), "2451545.00000");  // J2000.0
  EXPECT_EQ(julianDayText(-86400000), "2440586.50000");
  EXPECT_EQ(dashaBalanceText("Saturn", 31557600000LL * 3 + 31557600000LL / 2, 0), "Saturn 3.500 years");
  EXPECT_EQ(dashaBalanceText("Ketu", 1000, 0), "Ketu 0.000 years");
}

TEST(SiderealTime, RightAscensionOfTheMidheaven) {
  // At the equinoxes and solstices the right ascension equals the longitude.
  const struct { double tropicalMc, hours; } cases[] = {{0, 0}, {90, 6}, {180, 12}, {270, 18}};
  for (const auto& c : cases)
    EXPECT_NEAR(siderealTimeFromMidheaven(2451545, c.tropicalMc - 24, 24), c.hours, 1e-9) << c.tropicalMc;
  // Between them the ecliptic runs slanted: 45 deg of longitude is about 2h 50m 9s of right ascension.
  const double h = siderealTimeFromMidheaven(2451545, 45, 0);
  EXPECT_EQ(formatClockHours(h), "02:50:09") << h;
  EXPECT_GE(siderealTimeFromMidheaven(2451545, 350, 5), 0);
  EXPECT_LT(siderealTimeFromMidheaven(2451545, 354.9999999, 5), 24);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(siderealTimeFromMidheaven(bad, 10, 24), std::invalid_argument);
    EXPECT_THROW(siderealTimeFromMidheaven(2451545, bad, 24), std::invalid_argument);
  }
}

}  // namespace
}  // namespace kirav::jyotish
