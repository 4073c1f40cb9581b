// The daily almanac against Swiss Ephemeris: every limb end time of the day's lists against
// the root found on its longitudes (tropical apparent at our TT, minus our own ayanamsa), the
// limb indices at sunrise, and sunrise and sunset, over places from the equator to 60 N and S
// and dates 1900-2100. KIRAV_LARGE_SWEEP=1 widens the grid.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kirav/engine/panchang.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

double referenceSidereal(int body, Instant t) {
  return normalizeDegrees(testing::sweApparentLongitude(body, static_cast<double>(t)) - getAyanamsa(t, "lahiri"));
}

SkyFunctions referenceSky() {
  return {[](Instant t) { return referenceSidereal(SE_MOON, t); },
          [](Instant t) { return referenceSidereal(SE_SUN, t); }};
}

std::optional<double> referenceHorizon(int32 rsmiEvent, Instant t, const GeoLocation& loc) {
  testing::useOurDeltaT(t);
  double geopos[3] = {loc.longitude, loc.latitude, loc.elevation.value_or(0.0)};
  double tret[10] = {0};
  char serr[AS_MAXCH] = {0};
  const int32 rc =
      swe_rise_trans_true_hor(testing::julianDayUtOf(static_cast<double>(t)), SE_SUN, nullptr, SEFLG_SWIEPH,
                              rsmiEvent | SE_BIT_NO_REFRACTION, geopos, 0, 0, -34.0 / 60.0, tret, serr);
  if (rc != 0) return std::nullopt;
  return testing::msOfJulianDayUt(tret[0]);
}

// The reference root of the boundary after element `index` near our end time.
std::optional<Instant> referenceEnd(Limb limb, int index, Instant ours, const SkyFunctions& sky) {
  const AngleSpec limbAngle = angleSpec(limb, sky);
  const IndexAt indexAt = [&](Instant t) { return limbIndex(limb, sky.moon(t), sky.sun(t)); };
  const double target = std::fmod((index + 1) * limbAngle.span, 360.0);
  return secantRefine(ours - 3'600'000, ours + 3'600'000, target, limbAngle.angle,
                      [&](Instant t) { return indexAt(t) == index; });
}

template <class R>
void compareEnds(Limb limb, const std::vector<ElementEntry<R>>& list, Instant nextSunrise, const SkyFunctions& sky,
                 testing::WorstCase& worst, const std::string& place) {
  for (const auto& e : list) {
    const Instant end = *e.element.endTime;
    if (end >= nextSunrise) continue;  // clipped, not a transition
    const auto ref = referenceEnd(limb, e.element.index, end, sky);
    ASSERT_TRUE(ref) << place << " " << toIsoString(end) << " index " << e.element.index;
    worst.note(static_cast<double>(end - *ref) / 1000.0,
               "end of " + std::to_string(e.element.index) + " " + toIsoString(end) + " " + place);
  }
}

TEST(PanchangAccuracy, LimbEndsSunriseAndIndicesAgreeWithSwissEphemeris) {
  testing::initSwissEphemeris();
  struct Place {
    const char* name;
    GeoLocation loc;
    int offset;
  };
  const std::vector<Place> places = {
      {"Quito", {-0.18, -78.47, std::nullopt}, -300},  {"Singapore", {1.35, 103.82, std::nullopt}, 480},
      {"Ujjain", TRADITIONAL_REFERENCE, 330},          {"Varanasi", {25.32, 83.01, std::nullopt}, 330},
      {"London", {51.5, -0.13, std::nullopt}, 0},      {"Oslo", {59.91, 10.75, std::nullopt}, 60},
      {"Sydney", {-33.87, 151.21, std::nullopt}, 600}, {"Ushuaia", {-54.8, -68.3, std::nullopt}, -180},
      {"60 S", {-60.0, 45.0, std::nullopt}, 180},      {"60 N", {60.0, -150.0, std::nullopt}, -600},
  };
  std::vector<Instant> dates;
  const int step = testing::largeSweep() ? 3 : 23;  // years
  for (int year = 1900, k = 0; year <= 2100; year += step, ++k)
    dates.push_back(utcInstant(year, 1 + (k * 5) % 12, 1 + (k * 7) % 28, 12));
  dates.push_back(utcInstant(2100, 12, 30, 12));

  const SkyFunctions sky = referenceSky();
  testing::WorstCase tithi, nakshatra, yoga, karana, sunrise, sunset;
  int days = 0, indexChecks = 0;
  for (const Place& p : places)
    for (std::size_t i = 0; i < dates.size(); ++i) {
      // Each place gets its own spread of dates so the grid does not repeat one season.
      const Instant date = dates[i] + static_cast<Instant>((&p - places.data()) * 9) * kDayMs;
      if (date > utcInstant(2100, 12, 30)) continue;
      PanchangOptions o;
      o.timezone = p.offset;
      o.sections = std::vector<std::string>{};
      const auto d = getDailyPanchang(date, p.loc, o);
      if (!d) continue;
      ++days;
      const std::string where = std::string(p.name) + " " + toIsoString(d->sun.rise);
      compareEnds(Limb::Tithi, d->tithis, d->sun.nextRise, sky, tithi, p.name);
      compareEnds(Limb::Nakshatra, d->nakshatras, d->sun.nextRise, sky, nakshatra, p.name);
      compareEnds(Limb::Yoga, d->yogas, d->sun.nextRise, sky, yoga, p.name);
      compareEnds(Limb::Karana, d->karanas, d->sun.nextRise, sky, karana, p.name);

      // Indices at sunrise, unless the reference angle sits within 0.001 degree of a boundary.
      const double m = sky.moon(d->sun.rise), s = sky.sun(d->sun.rise);
      const struct {
        Limb limb;
        int ours;
        double angle, span;
      } limbs[] = {{Limb::Tithi, d->tithis[0].element.index, normalizeDegrees(m - s), TITHI_SPAN},
                   {Limb::Nakshatra, d->nakshatras[0].element.index, m, NAKSHATRA_SPAN},
                   {Limb::Yoga, d->yogas[0].element.index, normalizeDegrees(m + s), YOGA_SPAN},
                   {Limb::Karana, d->karanas[0].element.index, normalizeDegrees(m - s), KARANA_SPAN}};
      for (const auto& l : limbs) {
        const double into = std::fmod(l.angle, l.span);
        if (into < 1e-3 || l.span - into < 1e-3) continue;
        ++indexChecks;
        EXPECT_EQ(l.ours, limbIndex(l.limb, m, s)) << where;
      }

      const auto refRise = referenceHorizon(SE_CALC_RISE, d->sun.rise - 3'600'000, p.loc);
      const auto refSet = referenceHorizon(SE_CALC_SET, d->sun.set - 3'600'000, p.loc);
      ASSERT_TRUE(refRise && refSet) << where;
      sunrise.note((static_cast<double>(d->sun.rise) - *refRise) / 1000.0, where);
      sunset.note((static_cast<double>(d->sun.set) - *refSet) / 1000.0,
                  std::string(p.name) + " " + toIsoString(d->sun.set));
    }

  std::printf("daily almanac vs Swiss Ephemeris: %d days, %d sunrise index checks\n", days, indexChecks);
  // Bars within 1.5 times the largest difference of the CI grid; the large grid adds winter days
  // near 60 N, where sunset moves more for the same error in the Sun's place.
  const struct {
    const char* name;
    const testing::WorstCase& w;
    double bar;
  } rows[] = {{"tithi", tithi, 2.85},  {"nakshatra", nakshatra, 3.2}, {"yoga", yoga, 3.7},
              {"karana", karana, 2.9}, {"sunrise", sunrise, 0.27},    {"sunset", sunset, testing::barFor(0.17, 0.25)}};
  for (const auto& r : rows) {
    EXPECT_GT(r.w.cases, 0) << r.name;
    testing::reportFigure(std::string("almanac ") + r.name + " vs Swiss Ephemeris", r.w, "s", r.bar);
  }
}

}  // namespace
}  // namespace kirav::engine
