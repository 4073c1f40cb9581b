// Sunrise, sunset, moonrise and moonset against Swiss Ephemeris (upper limb, no refraction
// model, horizon at -34', our delta T) over a grid of places and days 1900-2100.

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

#ifdef KIRAV_HAVE_SWE
namespace kirav::engine {
namespace {

// Next event after `t` from the reference, in UTC ms; nullopt when it finds none.
std::optional<double> referenceEvent(Body body, HorizonEvent event, Instant t, const GeoLocation& loc) {
  testing::useOurDeltaT(t);
  double geopos[3] = {loc.longitude, loc.latitude, loc.elevation.value_or(0.0)};
  double tret[10] = {0};
  char serr[AS_MAXCH] = {0};
  const int32 rsmi = (event == HorizonEvent::Rise ? SE_CALC_RISE : SE_CALC_SET) | SE_BIT_NO_REFRACTION;
  const int32 rc =
      swe_rise_trans_true_hor(testing::julianDayUtOf(static_cast<double>(t)), body == Body::Sun ? SE_SUN : SE_MOON,
                              nullptr, SEFLG_SWIEPH, rsmi, geopos, 0, 0, -34.0 / 60.0, tret, serr);
  if (rc != 0) return std::nullopt;
  return testing::msOfJulianDayUt(tret[0]);
}

struct Worst {
  double seconds = 0;
  std::string where;
  int compared = 0;
  int retried = 0;
};

void compareAt(Body body, HorizonEvent event, Instant t, const GeoLocation& loc, Worst& worst) {
  auto ref = referenceEvent(body, event, t, loc);
  const auto ours = findHorizonEvent(body, event, t, loc, 2);
  if (!ref && ours) {
    // At high latitudes the reference's own search sometimes gives up on a Moon that skims
    // the horizon; asked again from shortly before our event it finds it.
    ref = referenceEvent(body, event, *ours - 3 * 3'600'000, loc);
    ++worst.retried;
  }
  const double windowEnd = static_cast<double>(t) + 2 * 86400000.0;
  if (!ref || *ref > windowEnd) {
    // Nothing in the window: ours may only find an event at its very edge.
    if (ours) {
      EXPECT_GT(static_cast<double>(*ours), windowEnd - 20'000)
          << "event the reference lacks at " << toIsoString(*ours) << " lat " << loc.latitude;
    }
    return;
  }
  ASSERT_TRUE(ours.has_value()) << "missed event near " << toIsoString(static_cast<Instant>(*ref)) << " lat "
                                << loc.latitude << " lon " << loc.longitude;
  const double diff = std::fabs(static_cast<double>(*ours) - *ref) / 1000.0;
  ++worst.compared;
  if (diff > worst.seconds) {
    worst.seconds = diff;
    worst.where =
        toIsoString(*ours) + " at (" + std::to_string(loc.latitude) + ", " + std::to_string(loc.longitude) + ")";
  }
}

void sweep(Body body, double barSeconds) {
  testing::initSwissEphemeris();
  testing::sweApparentLongitude(SE_SUN, 0);  // checks that the ephemeris files are in use
  const bool large = testing::largeSweep();
  const int latStep = large ? 5 : 25;
  const int dayStepYears = large ? 3 : 20;
  Worst rise, set;
  for (int lat = -60; lat <= 65; lat += latStep) {
    for (double lon : {-122.4, 0.0, 77.2, 151.2}) {
      // One meridian of places on high ground: elevation moves the observer along the normal.
      const GeoLocation loc{static_cast<double>(lat), lon, lon == 77.2 ? 2500.0 : 0.0};
      for (int year = 1900; year <= 2100; year += dayStepYears) {
        for (int dayOfYear : {3, 80, 172, 266, 355}) {
          const double ms = ((year - 1970) * 365.2425 + dayOfYear + lat * 0.37) * 86400000.0 + lon * 3e5;
          const auto t = static_cast<Instant>(ms);
          compareAt(body, HorizonEvent::Rise, t, loc, rise);
          compareAt(body, HorizonEvent::Set, t, loc, set);
        }
      }
    }
  }
  const char* name = body == Body::Sun ? "sun" : "moon";
  std::printf("%srise vs Swiss Ephemeris: %d events (%d asked twice), largest difference %.3f s (%s)\n", name,
              rise.compared, rise.retried, rise.seconds, rise.where.c_str());
  std::printf("%sset  vs Swiss Ephemeris: %d events (%d asked twice), largest difference %.3f s (%s)\n", name,
              set.compared, set.retried, set.seconds, set.where.c_str());
  EXPECT_LT(rise.seconds, barSeconds);
  EXPECT_LT(set.seconds, barSeconds);
}

TEST(RiseSetAccuracy, SunriseAndSunsetWithinTwoSecondsOfSwissEphemeris) { sweep(Body::Sun, 2.0); }

TEST(RiseSetAccuracy, MoonriseAndMoonsetWithinTenSecondsOfSwissEphemeris) { sweep(Body::Moon, 10.0); }

}  // namespace
}  // namespace kirav::engine
#endif
