#include "kirav/engine/rise-set.hpp"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../src/events/rise-set-memo.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k2024 = 1704067200000;       // 2024-01-01T00:00:00Z
constexpr Instant kJune2024 = 1718928000000;   // 2024-06-21T00:00:00Z
constexpr Instant kDec2024 = 1734739200000;    // 2024-12-21T00:00:00Z
const GeoLocation kTromso{69.65, 18.96, 0.0};  // above the Arctic circle
const GeoLocation kDelhi{28.6139, 77.209, 216.0};

template <class F>
PanchangError panchangErrorOf(F&& f) {
  try {
    f();
  } catch (const PanchangError& e) {
    return e;
  }
  ADD_FAILURE() << "no PanchangError";
  return PanchangError(PanchangErrorCode::InvalidInput, "");
}

TEST(RiseSet, SunriseAtTraditionalReferenceOnNewYear2024) {
  // 07:07:56 at UTC+05:30, within a couple of seconds.
  const Instant sunrise = getSunrise(k2024, TRADITIONAL_REFERENCE);
  EXPECT_NEAR(static_cast<double>(sunrise - (k2024 + 5'876'000)), 0.0, 2000.0) << toIsoString(sunrise);
  const Instant sunset = getSunset(k2024, TRADITIONAL_REFERENCE);
  EXPECT_GT(sunset, sunrise);
  EXPECT_LT(sunset - sunrise, 12 * 3'600'000);  // a winter day in the tropics
}

TEST(RiseSet, PolarDayAndNightRaiseWithTheExactMessages) {
  struct Case {
    Instant t;
    bool sunrise;
    PanchangErrorCode code;
    std::string message;
  };
  const Case cases[] = {
      {kJune2024, true, PanchangErrorCode::NoSunrise,
       "No sunrise found within 2 days for (69.65°, 18.96°) near 2024-06-21T00:00:00.000Z. This location may be "
       "experiencing midnight sun or polar night."},
      {kJune2024, false, PanchangErrorCode::NoSunset,
       "No sunset found within 2 days for (69.65°, 18.96°) near 2024-06-21T00:00:00.000Z."},
      {kDec2024, true, PanchangErrorCode::NoSunrise,
       "No sunrise found within 2 days for (69.65°, 18.96°) near 2024-12-21T00:00:00.000Z. This location may be "
       "experiencing midnight sun or polar night."},
      {kDec2024, false, PanchangErrorCode::NoSunset,
       "No sunset found within 2 days for (69.65°, 18.96°) near 2024-12-21T00:00:00.000Z."},
  };
  for (const auto& c : cases) {
    const PanchangError e = panchangErrorOf([&] {
      if (c.sunrise)
        getSunrise(c.t, kTromso);
      else
        getSunset(c.t, kTromso);
    });
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

TEST(RiseSet, MoonAtPolarLatitudeGivesAnInstantOrNothingWithoutRaising) {
  for (Instant t = kJune2024; t < kJune2024 + 30 * kDayMs; t += 3 * kDayMs) {
    EXPECT_NO_THROW({
      const auto rise = getMoonrise(t, GeoLocation{70.0, 25.0, 0.0});
      const auto set = getMoonset(t, GeoLocation{70.0, 25.0, 0.0});
      if (rise) {
        EXPECT_GE(*rise, t);
      }
      if (set) {
        EXPECT_GE(*set, t);
      }
    });
  }
  // Near the pole the Moon stays up or down for days: some two-day windows hold no moonrise.
  int missing = 0;
  for (Instant t = kJune2024; t < kJune2024 + 30 * kDayMs; t += kDayMs)
    missing += !getMoonrise(t, GeoLocation{85.0, 0.0, 0.0}, 1).has_value();
  EXPECT_GT(missing, 0);
}

TEST(RiseSet, AnEventExactlyAtTheInstantQualifies) {
  const Instant sunrise = getSunrise(k2024, kDelhi);
  EXPECT_EQ(getSunrise(sunrise, kDelhi), sunrise);
  EXPECT_EQ(getSunrise(sunrise, kDelhi, 0), sunrise);
  EXPECT_GT(getSunrise(sunrise + 1, kDelhi), sunrise + 80'000'000);  // the next day's
  const auto moonrise = getMoonrise(k2024, kDelhi);
  ASSERT_TRUE(moonrise.has_value());
  EXPECT_EQ(getMoonrise(*moonrise, kDelhi, 0), moonrise);
}

TEST(RiseSet, ZeroDaysAcceptsOnlyAnEventOnTheInstant) {
  const Instant sunrise = getSunrise(k2024, kDelhi);
  EXPECT_EQ(panchangErrorOf([&] { getSunrise(sunrise - 1, kDelhi, 0); }).code(), PanchangErrorCode::NoSunrise);
  EXPECT_EQ(panchangErrorOf([&] { getSunset(sunrise, kDelhi, 0); }).code(), PanchangErrorCode::NoSunset);
  const auto moonrise = getMoonrise(k2024, kDelhi);
  ASSERT_TRUE(moonrise.has_value());
  EXPECT_FALSE(getMoonrise(*moonrise - 1, kDelhi, 0).has_value());
  EXPECT_FALSE(getMoonset(*moonrise, kDelhi, 0).has_value());
}

TEST(RiseSet, WindowEndsAfterTheGivenDays) {
  // The first sunrise after a morning sunrise is a day later: a window of 0.9 days misses it.
  const Instant sunrise = getSunrise(k2024, kDelhi);
  EXPECT_EQ(panchangErrorOf([&] { getSunrise(sunrise + 1, kDelhi, 0.9); }).code(), PanchangErrorCode::NoSunrise);
  EXPECT_NO_THROW(getSunrise(sunrise + 1, kDelhi, 1.1));
}

TEST(RiseSet, DaysBeyondTheSolverRangeRaiseInvalidDate) {
  const Instant limit = int64_t{1} << 52;
  const Instant lastDayEnd = (limit / kDayMs) * kDayMs;  // the last whole day ends here
  struct Case {
    Instant t;
    std::string iso;
  };
  const Case cases[] = {
      {limit, toIsoString(limit)},                    // its day reaches past 2^52
      {-limit, toIsoString(-limit)},                  // its day starts before -2^52
      {lastDayEnd - 1, toIsoString(lastDayEnd - 1)},  // the walk reaches the first day past
  };
  for (const auto& c : cases) {
    const PanchangError e = panchangErrorOf([&] { getSunrise(c.t, kDelhi); });
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
    EXPECT_EQ(std::string(e.what()), "Date must be within 2^52 ms of 1970 for the rise and set solver, got " + c.iso);
    EXPECT_EQ(panchangErrorOf([&] { getMoonset(c.t, kDelhi); }).code(), PanchangErrorCode::InvalidDate);
  }
}

TEST(RiseSet, InstantsADateCannotHoldAreInvalidDates) {
  for (Instant t : {Instant{8'640'000'000'000'001}, Instant{-8'640'000'000'000'001}}) {
    const PanchangError e = panchangErrorOf([&] { getSunset(t, kDelhi); });
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
    EXPECT_STREQ(e.what(), "Invalid Date: Invalid Date");
  }
}

TEST(RiseSet, ConcurrentCallersGetTheSerialAnswers) {
  // The memo tables are shared between threads; each answer must still be the one a lone
  // caller gets.
  std::vector<Instant> serial;
  for (int d = 0; d < 40; ++d) serial.push_back(getSunrise(k2024 + 500 * kDayMs + d * kDayMs, kDelhi));
  clearRiseSetMemo();
  std::vector<std::vector<Instant>> results(4);
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w)
    threads.emplace_back([&, w] {
      for (int d = 0; d < 40; ++d) results[w].push_back(getSunrise(k2024 + 500 * kDayMs + d * kDayMs, kDelhi));
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, serial);
}

TEST(RiseSet, InvalidLocationsRaiseTheLocationCodes) {
  struct Case {
    GeoLocation location;
    PanchangErrorCode code;
  };
  const Case cases[] = {
      {{90.0001, 0, 0.0}, PanchangErrorCode::InvalidLatitude},
      {{std::nan(""), 0, 0.0}, PanchangErrorCode::InvalidLatitude},
      {{10, 180.5, 0.0}, PanchangErrorCode::InvalidLongitude},
      {{10, 20, -501.0}, PanchangErrorCode::InvalidElevation},
      {{10, 20, std::numeric_limits<double>::infinity()}, PanchangErrorCode::InvalidElevation},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panchangErrorOf([&] { getSunrise(k2024, c.location); }).code(), c.code);
    EXPECT_EQ(panchangErrorOf([&] { getSunset(k2024, c.location); }).code(), c.code);
    EXPECT_EQ(panchangErrorOf([&] { getMoonrise(k2024, c.location); }).code(), c.code);
    EXPECT_EQ(panchangErrorOf([&] { getMoonset(k2024, c.location); }).code(), c.code);
  }
}

TEST(RiseSet, DayEventsDoNotDependOnWhenTheyAreFirstAsked) {
  // Ask late in the day first, then from midnight, with the memo emptied in between: the day is
  // scanned whole both times, so every instant agrees to the millisecond.
  const Instant day = k2024 + 40 * kDayMs;
  clearRiseSetMemo();
  const auto lateFirst = horizonEventsOfDay(Body::Moon, kDelhi, day / kDayMs);
  const auto setLate = getSunset(day + 23 * 3'600'000, kDelhi);
  clearRiseSetMemo();
  const auto setEarly = getSunset(day + 1, kDelhi, 3);
  const auto early = horizonEventsOfDay(Body::Moon, kDelhi, day / kDayMs);
  EXPECT_EQ(lateFirst.rises, early.rises);
  EXPECT_EQ(lateFirst.sets, early.sets);
  EXPECT_GT(setLate, setEarly);
  EXPECT_EQ(getSunset(setEarly, kDelhi), setEarly);
}

TEST(RiseSet, GrazingSunIsFoundBySubdivision) {
  // Just south of the Arctic circle at the December solstice the upper limb clears the
  // horizon for four minutes, rise and set inside the one 12-minute step [11:48, 12:00): only
  // the subdivision sees them. (The reference gives 11:55:14 and 11:59:21; a grazing passage
  // turns an arcsecond of altitude into seconds of time.)
  const GeoLocation grazing{67.396, 0.25, 0.0};
  const int64_t day = kDec2024 / kDayMs;
  const auto ev = horizonEventsOfDay(Body::Sun, grazing, day);
  ASSERT_EQ(ev.rises.size(), 1u);
  ASSERT_EQ(ev.sets.size(), 1u);
  const Instant stepStart = kDec2024 + 59 * 720'000;  // 11:48Z
  EXPECT_GT(ev.rises[0], stepStart);
  EXPECT_LT(ev.sets[0], stepStart + 720'000);
  EXPECT_NEAR(static_cast<double>(ev.rises[0] - (kDec2024 + 42'914'000)), 0.0, 10'000.0) << toIsoString(ev.rises[0]);
  EXPECT_NEAR(static_cast<double>(ev.sets[0] - (kDec2024 + 43'161'000)), 0.0, 10'000.0) << toIsoString(ev.sets[0]);
  // Both ends of the step are below the horizon; the middle of the short day is above it.
  EXPECT_LT(scanAltitudeFunction(Body::Sun, grazing, static_cast<double>(stepStart)), 0.0);
  EXPECT_LT(scanAltitudeFunction(Body::Sun, grazing, static_cast<double>(stepStart + 720'000)), 0.0);
  EXPECT_GE(scanAltitudeFunction(Body::Sun, grazing, (ev.rises[0] + ev.sets[0]) / 2.0), 0.0);
  EXPECT_EQ(getSunrise(kDec2024, grazing), ev.rises[0]);
}

TEST(RiseSet, EventsAreWholeMillisecondsOnTheHorizon) {
  // At a rise the altitude function changes sign within the bisection tolerance.
  for (Body body : {Body::Sun, Body::Moon}) {
    const auto ev = horizonEventsOfDay(body, kDelhi, k2024 / kDayMs + 3);
    for (Instant t : ev.rises) {
      EXPECT_LT(scanAltitudeFunction(body, kDelhi, static_cast<double>(t) - 2), 0.0);
      EXPECT_GE(scanAltitudeFunction(body, kDelhi, static_cast<double>(t) + 2), 0.0);
    }
    for (Instant t : ev.sets) {
      EXPECT_GE(scanAltitudeFunction(body, kDelhi, static_cast<double>(t) - 2), 0.0);
      EXPECT_LT(scanAltitudeFunction(body, kDelhi, static_cast<double>(t) + 2), 0.0);
    }
  }
}

TEST(Refraction, FollowsSaemundssonAndTapersBelowTheHorizon) {
  struct Case {
    double h, expectedDeg, tolerance;
  };
  const Case cases[] = {
      {0.0, 28.98 / 60.0, 0.01 / 60.0},  // 29' at the horizon
      {-1.0, 1.02 / std::tan((-1 + 10.3 / 4.11) * M_PI / 180) / 60, 1e-12},
      {-45.5, 1.02 / std::tan((-1 + 10.3 / 4.11) * M_PI / 180) / 60 * (44.5 / 89.0), 1e-12},  // scaled
      {-90.0, 0.0, 1e-15},
      {10.0, 5.41 / 60.0, 0.01 / 60.0},
      {90.0, 0.0, 1e-4},
      {90.5, 0.0, 0.0},
      {-90.5, 0.0, 0.0},
      {std::nan(""), 0.0, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(refraction(c.h), c.expectedDeg, c.tolerance) << c.h;
}

TEST(Azimuth, MeasuresFromNorthThroughEast) {
  // Observer on the equator at longitude 0 with sidereal time 0: +x is the zenith, +y east,
  // +z the celestial north pole (due north on the horizon).
  struct Case {
    Vec3 v;
    double lat, lon, st, expected;
  };
  const Case cases[] = {
      {{0, 0, 1}, 0, 0, 0, 0},     {{0, 1, 0}, 0, 0, 0, 90},    {{0, 0, -1}, 0, 0, 0, 180},
      {{0, -1, 0}, 0, 0, 0, 270},  {{1, 0, 0}, 0, 30, 60, 270},  // at theta 90 deg, +y is the zenith and +x west
      {{0, 0, 1}, 45, 10, 200, 0}, {{-1, 0, 0}, 45, 0, 0, 0},    // below the pole, still north
      {{1, 0, 0}, 45, 0, 0, 180},
  };
  for (const auto& c : cases) {
    const double az = bodyAzimuth(c.v, c.lat, c.lon, c.st);
    EXPECT_GE(az, 0.0);
    EXPECT_LT(az, 360.0);
    EXPECT_NEAR(std::fmod(az - c.expected + 540.0, 360.0) - 180.0, 0.0, 1e-9)
        << c.v.x << "," << c.v.y << "," << c.v.z << " lat " << c.lat;
  }
}

TEST(Altitude, SunIsUpAtLocalNoonAndDownAtMidnight) {
  // Delhi: local noon near 06:50Z, midnight near 18:50Z.
  const Instant noon = k2024 + 24'600'000, midnight = k2024 + 67'800'000;
  EXPECT_GT(sunAltitude(noon, kDelhi), 35.0);
  EXPECT_LT(sunAltitude(midnight, kDelhi), -35.0);
  EXPECT_TRUE(isSunUp(noon, kDelhi));
  EXPECT_FALSE(isSunUp(midnight, kDelhi));
  // At sunrise the centre's geometric altitude is -34' less the semi-diameter (16.3' in
  // January); the apparent altitude adds the refraction at that altitude.
  const Instant sunrise = getSunrise(k2024, kDelhi);
  const double geometric = -34.0 / 60 - 16.27 / 60;
  EXPECT_NEAR(bodyAltitude(sunrise, kDelhi, Body::Sun), geometric + refraction(geometric), 0.01);
}

TEST(MemoTables, RiseSetTablesHaveTheirCapacities) {
  EXPECT_EQ(BodyInterpolantTable{}.capacity(), 1024u);
  EXPECT_EQ(DayScanTable{}.capacity(), 20000u);
  EXPECT_EQ(DayEventsTable{}.capacity(), 20000u);
  DayScanTable t;
  const GeoLocation here{10, 20, 0.0};
  for (int64_t d = 0; d < 20000; ++d) t.put({Body::Sun, 1, 2, 3, d}, {});
  EXPECT_EQ(t.size(), 20000u);
  t.put({Body::Moon, 1, 2, 3, 0}, {});  // a new key (other body) empties it
  EXPECT_EQ(t.size(), 1u);
  EXPECT_TRUE(t.get({Body::Moon, 1, 2, 3, 0}).has_value());
  EXPECT_FALSE(t.get({Body::Sun, 1, 2, 3, 0}).has_value());
  (void)here;
}

}  // namespace
}  // namespace kirav::engine
