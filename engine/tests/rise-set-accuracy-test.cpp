// Sunrise, sunset, moonrise and moonset against Swiss Ephemeris (upper limb, no refraction
// model, horizon at -34', our delta T) over a grid of places and days 1900-2100.

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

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

std::string placeText(const GeoLocation& loc) {
  char text[64];
  std::snprintf(text, sizeof text, "lat %g lon %g height %g m", loc.latitude, loc.longitude,
                loc.elevation.value_or(0.0));
  return text;
}

void compareAt(Body body, HorizonEvent event, Instant t, const GeoLocation& loc, testing::WorstCase& worst,
               int& retried) {
  auto ref = referenceEvent(body, event, t, loc);
  const auto ours = findHorizonEvent(body, event, t, loc, 2);
  if (!ref && ours) {
    // At high latitudes the reference's own search sometimes gives up on a Moon that skims
    // the horizon; asked again from shortly before our event it finds it.
    ref = referenceEvent(body, event, *ours - 3 * 3'600'000, loc);
    ++retried;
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
  worst.note((static_cast<double>(*ours) - *ref) / 1000.0, toIsoString(*ours) + " " + placeText(loc));
}

struct Bars {
  double rise, set;
};

void sweep(Body body, Bars bars) {
  testing::initSwissEphemeris();
  testing::sweApparentLongitude(SE_SUN, 0);  // checks that the ephemeris files are in use
  const bool large = testing::largeSweep();
  const int latStep = large ? 5 : 25;
  const int dayStepYears = large ? 3 : 20;
  testing::WorstCase rise, set;
  int riseRetried = 0, setRetried = 0;
  for (int lat = -60; lat <= 65; lat += latStep) {
    for (double lon : {-122.4, 0.0, 77.2, 151.2}) {
      // One meridian of places on high ground: elevation moves the observer along the normal.
      const GeoLocation loc{static_cast<double>(lat), lon, lon == 77.2 ? 2500.0 : 0.0};
      for (int year = 1900; year <= 2100; year += dayStepYears) {
        for (int dayOfYear : {3, 80, 172, 266, 355}) {
          const double ms = ((year - 1970) * 365.2425 + dayOfYear + lat * 0.37) * 86400000.0 + lon * 3e5;
          const auto t = static_cast<Instant>(ms);
          compareAt(body, HorizonEvent::Rise, t, loc, rise, riseRetried);
          compareAt(body, HorizonEvent::Set, t, loc, set, setRetried);
        }
      }
    }
  }
  const std::string name = body == Body::Sun ? "sun" : "moon";
  std::printf("%srise and %sset: the reference asked twice for %d and %d events\n", name.c_str(), name.c_str(),
              riseRetried, setRetried);
  testing::reportFigure(name + "rise vs Swiss Ephemeris", rise, "s", bars.rise);
  testing::reportFigure(name + "set vs Swiss Ephemeris", set, "s", bars.set);
}

// Bars within 1.5 times the largest difference of the CI grid. The large grid reaches the Moon
// skimming the horizon at 65 degrees, where a grazing rise moves by seconds: it keeps a band.
TEST(RiseSetAccuracy, SunriseAndSunsetAgreeWithSwissEphemeris) { sweep(Body::Sun, {0.5, 0.3}); }

TEST(RiseSetAccuracy, MoonriseAndMoonsetAgreeWithSwissEphemeris) {
  sweep(Body::Moon, {testing::barFor(0.85, 10.0), testing::barFor(0.95, 10.0)});
}

}  // namespace
}  // namespace kirav::engine
