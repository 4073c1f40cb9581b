// Bhava Chalit: boundaries halfway between the Sripati centres, a boundary in the house it
// begins, and malformed centres refused with their texts.

#include "kirav/jyotish/chalit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::jyotish {
namespace {

// Gives back the text of a std::invalid_argument, or an empty string when f returns normally, so a
// call that fails to throw shows up as a text mismatch. An exception of another type passes
// through and fails the test by itself.
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// The fmod keeps each centre below 360 for the non-negative starts and steps used here: start 15
// gives 15, 45, ..., 345. A step of 60 gives 0 to 300 and then the same six values again.
std::array<double, 12> evenCentres(double start, double step = 30) {
  std::array<double, 12> c{};
  for (int k = 0; k < 12; ++k) c[k] = std::fmod(start + k * step, 360.0);
  return c;
}

TEST(Chalit, BoundariesLieHalfwayBetweenCentresAcrossZero) {
  // Unequal houses whose centres cross 0 degrees.
  const std::array<double, 12> centres = {350, 10, 40, 80, 130, 160, 170, 190, 220, 260, 310, 340};
  const auto b = sripatiHouseBoundaries(centres);
  // Entry k is the midpoint of centres k-1 and k along the forward arc. Entry 0 lies between 340
  // and 350, at 345; entry 1 lies between 350 and 10, which must give 0 and not the plain average
  // of 180.
  const double want[12] = {345, 0, 25, 60, 105, 145, 165, 180, 205, 240, 285, 325};
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(b[k], want[k], 1e-12) << k;
}

TEST(Chalit, ABoundaryBelongsToTheHouseItBegins) {
  const auto b = sripatiHouseBoundaries(evenCentres(15));  // boundaries 0, 30, ..., 330
  struct Case {
    double longitude;
    int house;
  };
  // House 1 covers 0 up to but not including 30, so 29.999999 stays in it while 30 opens house 2.
  // The last house runs from 330 and still holds 359.9999999.
  const Case cases[] = {{0, 1}, {29.999999, 1}, {30, 2}, {359.9999999, 12}, {330, 12}, {329.99, 11}, {180, 7}, {15, 1}};
  for (const auto& c : cases) EXPECT_EQ(chalitHouse(c.longitude, b), c.house) << c.longitude;
}

TEST(Chalit, MalformedInputsAreRefusedWithTheirTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> eleven(11, 0.0);
  const auto even = evenCentres(0);
  std::vector<double> withNan(even.begin(), even.end());
  // The list keeps its twelve entries, so only the check for finite values can refuse it.
  withNan[3] = nan;
  // Twelve centres that wind round the circle twice.
  const auto twice = evenCentres(0, 60);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { sripatiHouseBoundaries(eleven); }, "Twelve finite Sripati house centres are required"},
      {[&] { sripatiHouseBoundaries(withNan); }, "Twelve finite Sripati house centres are required"},
      {[&] { sripatiHouseBoundaries(twice); }, "Sripati centres must cover one zodiac cycle"},
      {[&] { chalitHouse(nan, evenCentres(0)); }, "A longitude and twelve house boundaries are required"},
      {[&] { chalitHouse(10, eleven); }, "A longitude and twelve house boundaries are required"},
      // Boundaries all at one point leave no span to hold anything.
      {[&] { chalitHouse(10, std::vector<double>(12, 5.0)); }, "Chalit house unavailable"},
  };
  for (const auto& [f, want] : cases) EXPECT_EQ(failureOf(f), want);
}

TEST(Chalit, PlanetsKeepTheirD1SignAndHouse) {
  const engine::BirthMoment birth{engine::utcInstant(1990, 5, 15, 4, 30), 28.6139, 77.209};
  const engine::RashiChart d1 = engine::computeRashiChart(
      birth.birthInstant, {birth.latitude, birth.longitude, std::nullopt}, engine::chartOptions);
  const ChalitResult r = calculateChalit(birth, d1);
  ASSERT_EQ(r.planets.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(r.planets[i].placement.planet, d1.planets[i].planet);
    EXPECT_EQ(r.planets[i].placement.rashi, d1.planets[i].rashi);
    EXPECT_EQ(r.planets[i].placement.house, d1.planets[i].house);
    // The chalit house is worked out again from the D1 longitude and the returned boundaries, so
    // it may differ from placement.house, which must stay as D1 has it.
    EXPECT_EQ(r.planets[i].chalitHouse, chalitHouse(d1.planets[i].longitude, r.boundaries));
  }
  // House 1's centre is the lagna.
  EXPECT_NEAR(r.centres[0], d1.lagna.siderealLongitude, 1e-9);
}

}  // namespace
}  // namespace kirav::jyotish
