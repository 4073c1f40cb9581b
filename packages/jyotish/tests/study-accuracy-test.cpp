// The study calculators against Swiss Ephemeris (test-only reference): Chalit houses from its
// Porphyry cusps, the annual cycle at its solar returns, the birth vara at its sunrises.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/chalit.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
namespace t = engine::testing;

// Milliseconds since the Unix epoch, UTC: 1 January 1900 and 1 January 2100. The Chalit sweep
// draws from one day inside both ends.
constexpr Instant k1900 = -2'208'988'800'000;
constexpr Instant k2100 = 4'102'444'800'000;
constexpr Instant kDay = 86'400'000;

// Brings an angle into -180 up to but not including 180, so a difference across 0 stays small: 359
// - 1 = 358 becomes -2. The correction for a negative r is needed because fmod keeps the sign of
// its first argument.
double wrap180(double d) {
  double r = std::fmod(d + 180.0, 360.0);
  if (r < 0) r += 360.0;
  return r - 180.0;
}
double wrap360(double d) {
  double r = std::fmod(d, 360.0);
  return r < 0 ? r + 360.0 : r;
}

std::string birthText(Instant at, double lat, double lon) {
  char text[64];
  std::snprintf(text, sizeof text, " lat %.3f lon %.3f", lat, lon);
  return engine::toIsoString(at) + text;
}

// Draws births and places from a fixed seed, so a failing case comes back on the next run. It
// checks two things per chart: the twelve boundary longitudes, then the house each planet falls
// in.
TEST(StudyAccuracy, ChalitHousesFollowSwissPorphyryCusps) {
  std::mt19937_64 rng(31);
  std::uniform_int_distribution<Instant> times(k1900 + kDay, k2100 - kDay);
  std::uniform_real_distribution<double> lats(-60, 60), lons(-180, 180);
  const int n = t::largeSweep() ? 20000 : 2000;
  t::WorstCase boundaries;
  int placements = 0, nearBoundary = 0, houseMismatches = 0;
  for (int i = 0; i < n; ++i) {
    const Instant at = times(rng);
    const double lat = lats(rng), lon = lons(rng);
    const engine::GeoLocation place{lat, lon, std::nullopt};
    const engine::RashiChart d1 = engine::computeRashiChart(at, place, engine::chartOptions);
    const ChalitResult ours = calculateChalit({at, lat, lon}, d1);
    // Swiss Ephemeris Porphyry cusps from our sidereal time, obliquity and ayanamsa.
    const engine::LagnaFrame frame = engine::lagnaFrame(at, place, "lahiri");
    // Swiss Ephemeris numbers the cusps 1 to 12 and leaves element 0 unused, hence the 13 elements
    // here and the k + 1 below.
    double cusps[13], ascmc[10];
    // 'O' selects Porphyry. Feeding in the engine's own sidereal time and obliquity keeps
    // differences of time model out, so the figure measures only how the houses are divided.
    ASSERT_EQ(swe_houses_armc(frame.ramcDeg, lat, frame.obliquityDeg, 'O', cusps, ascmc), OK);
    std::array<double, 12> centres{}, reference{};
    for (int k = 0; k < 12; ++k) centres[k] = wrap360(cusps[k + 1] - frame.ayanamsaDeg);
    // A cusp is the middle of its house, and house k + 1 opens halfway along the arc from the cusp
    // before it. Taking the arc forward first keeps the midpoint right across 0: from 350 to 20
    // the arc is 30, half is 15, and 365 wraps to 5. The index (k + 11) % 12 gives 11 for k = 0
    // without going negative.
    for (int k = 0; k < 12; ++k) {
      const double previous = centres[(k + 11) % 12];
      reference[k] = wrap360(previous + wrap360(centres[k] - previous) / 2);
      boundaries.noteWith(wrap180(ours.boundaries[k] - reference[k]),
                          [&] { return "boundary " + std::to_string(k + 1) + " " + birthText(at, lat, lon); });
    }
    for (const ChalitPlanet& p : ours.planets) {
      ++placements;
      double nearest = 360;
      for (double b : reference) nearest = std::min(nearest, std::fabs(wrap180(p.placement.longitude - b)));
      // This close to a boundary, rounding alone could choose the house. The planet is still
      // counted in placements, but only tallied here rather than judged.
      if (nearest < 1e-6) {
        ++nearBoundary;
        continue;
      }
      // Both arcs are measured forward from boundary k, so a house spanning 0 needs no special
      // case: with boundaries at 350 and 20, a planet at 5 gives 15 < 30 and is inside. A house
      // holds its opening boundary and not its closing one. Zero means no house found yet, which
      // also ends the loop after the first match.
      int want = 0;
      for (int k = 0; k < 12 && !want; ++k)
        if (wrap360(p.placement.longitude - reference[k]) < wrap360(reference[(k + 1) % 12] - reference[k]))
          want = k + 1;
      if (p.chalitHouse != want) ++houseMismatches;
    }
  }
  t::reportFigure("chalit boundaries vs Swiss Porphyry midpoints", boundaries, "deg", 1e-6);
  t::reportFigure({"chalit houses differing from Swiss Porphyry", static_cast<double>(houseMismatches), "", 0,
                   placements, std::to_string(nearBoundary) + " within 1e-6 deg of a boundary left out"});
}

// Only the tropical longitude comes from Swiss Ephemeris; the ayanamsa is the engine's. The Delta
// T call has to come before the longitude it is meant for.
double sweSiderealSun(Instant at) {
  t::useOurDeltaT(at);
  return wrap360(t::sweApparentLongitude(SE_SUN, static_cast<double>(at)) - engine::getAyanamsa(at, "lahiri"));
}

// The n-th return of the natal sidereal Sun by secant steps on Swiss Ephemeris longitudes.
Instant sweSolarReturn(Instant birth, int n) {
  const double natal = sweSiderealSun(birth);
  // The first guess is n sidereal years of 365.2564 days after the birth.
  double at = static_cast<double>(birth) + n * 365.2564 * kDay;
  for (int i = 0; i < 30; ++i) {
    const double d = wrap180(sweSiderealSun(static_cast<Instant>(at)) - natal);
    if (std::fabs(d) < 1e-8) break;
    // The slope is fixed at the Sun's mean motion, 0.9856 degrees a day, so an overshoot of 0.9856
    // degrees moves the guess back one day. The true speed differs from the mean by only a few
    // percent, so the error shrinks quickly with each step. The stopping limit of 1e-8 degrees is
    // a little under a millisecond of solar motion.
    at -= d / 0.9856 * kDay;
  }
  return static_cast<Instant>(std::llround(at));
}

// Asks for the annual age one minute before and one minute after each Swiss return. It must step
// from cycle - 1 to cycle between them, which pins the turn to within a minute.
TEST(StudyAccuracy, TheAnnualCycleTurnsAtSwissSolarReturns) {
  t::initSwissEphemeris();
  std::mt19937_64 rng(32);
  std::uniform_int_distribution<Instant> births(engine::utcInstant(1900, 6, 1), engine::utcInstant(2050, 1, 1));
  std::uniform_real_distribution<double> lats(-55, 55), lons(-180, 180);
  std::uniform_int_distribution<int> cycles(1, 35);
  const int n = t::largeSweep() ? 2000 : 360;
  int wrong = 0, compared = 0;
  std::string where;
  for (int i = 0; i < n; ++i) {
    const Instant birth = births(rng);
    const engine::GeoLocation place{lats(rng), lons(rng), std::nullopt};
    // Every twelfth birth tests the first return, the one case with no annual cycle before it.
    const int cycle = i % 12 == 0 ? 1 : cycles(rng);
    const Instant root = sweSolarReturn(birth, cycle);
    if (root + 60'000 > k2100 - 10 * 366 * kDay) continue;  // the nine cycles must stay inside 2100
    const auto before = [&]() -> int {
      try {
        return calculateAnnualReturns(birth, place, root - 60'000).annualAge;
      } catch (const AnnualReturnUnavailableError&) {
        // Counts as age 0, which equals cycle - 1 only for the first return. For a later cycle the
        // same exception is recorded as wrong, so the catch cannot hide it.
        return 0;
      }
    }();
    const int after = calculateAnnualReturns(birth, place, root + 60'000).annualAge;
    ++compared;
    if (before != cycle - 1 || after != cycle) {
      ++wrong;
      where = "cycle " + std::to_string(cycle) + " of " + engine::toIsoString(birth) + ": " + std::to_string(before) +
              " / " + std::to_string(after);
    }
  }
  t::reportFigure(
      {"annual cycle wrong a minute from Swiss returns", static_cast<double>(wrong), "", 0, compared, where});
}

// Finds the next sunrise after the given instant, or nothing when Swiss Ephemeris reports none.
// The coordinates go in as longitude, latitude, height. Refraction is switched off and replaced by
// a horizon lowered 34 arcminutes, so the result does not depend on air pressure or temperature.
std::optional<Instant> sweSunriseAfter(Instant at, const engine::GeoLocation& place) {
  t::useOurDeltaT(at);
  double geopos[3] = {place.longitude, place.latitude, 0};
  double tret[10] = {0};
  char serr[AS_MAXCH] = {0};
  const int32 rc = swe_rise_trans_true_hor(t::julianDayUtOf(static_cast<double>(at)), SE_SUN, nullptr, SEFLG_SWIEPH,
                                           SE_CALC_RISE | SE_BIT_NO_REFRACTION, geopos, 0, 0, -34.0 / 60.0, tret, serr);
  if (rc != 0) return std::nullopt;
  return static_cast<Instant>(std::llround(t::msOfJulianDayUt(tret[0])));
}

// The vara runs from sunrise to sunrise, so a birth at 3 am on a Tuesday still belongs to Monday.
// The reference is the local weekday of the last Swiss sunrise before the birth.
TEST(StudyAccuracy, TheBirthVaraIsTheWeekdayOfTheSwissPrecedingSunrise) {
  t::initSwissEphemeris();
  struct Place {
    double lat, lon;
    const char* zone;
  };
  const Place places[] = {{28.6139, 77.209, "Asia/Kolkata"},        {13.0827, 80.2707, "Asia/Kolkata"},
                          {51.5072, -0.1276, "Europe/London"},      {40.7128, -74.006, "America/New_York"},
                          {-33.8688, 151.2093, "Australia/Sydney"}, {27.7172, 85.324, "Asia/Kathmandu"},
                          {-1.2921, 36.8219, "Africa/Nairobi"},     {64.1466, -21.9426, "Atlantic/Reykjavik"}};
  std::mt19937_64 rng(33);
  std::uniform_int_distribution<Instant> days(engine::utcInstant(1901, 1, 1), engine::utcInstant(2099, 1, 1));
  std::uniform_real_distribution<double> beforeDawnHours(0.05, 4), anyHours(0, 24);
  const int n = t::largeSweep() ? 5000 : 500;
  int wrong = 0, beforeDawn = 0, compared = 0, skipped = 0;
  std::string where;
  for (int i = 0; i < n; ++i) {
    // Eight places and a pattern of three share no common factor, so every place gets births both
    // before and after a sunrise.
    const Place& p = places[i % std::size(places)];
    const engine::GeoLocation place{p.lat, p.lon, std::nullopt};
    // Two births in three fall in the hours before a sunrise.
    const auto rise = sweSunriseAfter(days(rng), place);
    if (!rise) {
      ++skipped;
      continue;
    }
    const bool dawn = i % 3 != 2;
    // The shortest lead is 0.05 hours, or three minutes, which keeps the birth clear of the coming
    // sunrise by more than the two-minute cutoff used below.
    const Instant birth = dawn ? *rise - static_cast<Instant>(beforeDawnHours(rng) * 3'600'000)
                               : *rise + static_cast<Instant>(anyHours(rng) * 3'600'000);
    // The reference: the last Swiss sunrise at or before the birth.
    std::optional<Instant> previous = sweSunriseAfter(birth - 26 * 3'600'000, place);
    // Starting 26 hours back, longer than the usual gap between sunrises, the loop walks forward
    // to the last one not after the birth. Each search begins an hour past the sunrise just found
    // so that it cannot return the same one.
    while (previous) {
      const auto next = sweSunriseAfter(*previous + 3'600'000, place);
      if (!next || *next > birth) break;
      previous = next;
    }
    if (!previous || std::llabs(birth - *previous) < 120'000) {
      ++skipped;  // seconds from a sunrise: the two ephemerides may place it either side
      continue;
    }
    // Adding the zone's offset in minutes before reading UTC fields gives the local weekday. The
    // offset is taken at the sunrise itself, since the clocks may change between it and the birth.
    const int offset = engine::resolveUtcOffset(engine::Timezone(std::string(p.zone)), *previous);
    const int want = engine::utcFields(*previous + offset * 60'000LL).weekday;
    const int birthLocalDay =
        engine::utcFields(birth + engine::resolveUtcOffset(engine::Timezone(std::string(p.zone)), birth) * 60'000LL)
            .weekday;
    if (birthLocalDay != want) ++beforeDawn;
    const auto ours = calculateBirthPanchang(BirthRecord{birth, p.lat, p.lon, p.zone});
    ++compared;
    if (!ours || ours->vara.index != want) {
      ++wrong;
      where = engine::toIsoString(birth) + " " + p.zone + ": " + (ours ? std::to_string(ours->vara.index) : "none") +
              " vs " + std::to_string(want);
    }
  }
  // Counts only births whose local weekday differs from that of the sunrise day. Some of the
  // births placed before dawn fall before local midnight and do not qualify, so the floor is a
  // third rather than two thirds.
  EXPECT_GT(beforeDawn, compared / 3) << "the sweep must reach births before dawn";
  t::reportFigure({"birth vara differing from Swiss preceding sunrise", static_cast<double>(wrong), "", 0, compared,
                   (where.empty() ? "" : where + "; ") + std::to_string(beforeDawn) + " before dawn, " +
                       std::to_string(skipped) + " skipped"});
}

}  // namespace
}  // namespace kirav::jyotish
