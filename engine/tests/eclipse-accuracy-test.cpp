// Lunar and local solar eclipses 1990-2040 against Swiss Ephemeris at our delta T: the same
// list, the same kinds, and contacts and magnitudes within the bars of their figures.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

// 1990-2040 by default; KIRAV_LARGE_SWEEP=1 widens to 1900-2100.
Instant sweepStart() { return testing::largeSweep() ? -2208988800000 : 631152000000; }
Instant sweepEnd() { return testing::largeSweep() ? 4133980800000 : 2240611200000; }

double secondsApart(std::optional<Instant> ours, double refMs) {
  if (!ours) return INFINITY;
  return std::fabs(static_cast<double>(*ours) - refMs) / 1000.0;
}

TEST(EclipseAccuracy, LunarEclipsesMatchSwissEphemeris1990To2040) {
  testing::initSwissEphemeris();
  const Instant k1990 = sweepStart(), k2041 = sweepEnd();
  testing::sweApparentLongitude(SE_SUN, 0);
  std::vector<LunarEclipse> ours;
  for (Instant cursor = k1990;;) {
    auto ev = getUpcomingLunarEclipse(cursor, std::nullopt, 400);
    if (!ev || ev->peak >= k2041) break;
    ours.push_back(*lunarEclipseAt(*findElongation(180, ev->peak - 3 * kDayMs, 6)));
    cursor = ev->end + 1000;
  }
  testing::WorstCase contact, grazing, magnitude;
  size_t matched = 0;
  double jd = testing::julianDayUtOf(static_cast<double>(k1990));
  for (;;) {
    testing::useOurDeltaT(static_cast<Instant>(testing::msOfJulianDayUt(jd)));
    double tret[10] = {0}, attr[20] = {0};
    char serr[AS_MAXCH] = {0};
    const int32 type = swe_lun_eclipse_when(jd, SEFLG_SWIEPH, 0, tret, 0, serr);
    ASSERT_GT(type, 0) << serr;
    const double peakMs = testing::msOfJulianDayUt(tret[0]);
    if (peakMs >= static_cast<double>(k2041)) break;
    jd = tret[0] + 10;
    testing::useOurDeltaT(static_cast<Instant>(peakMs));
    swe_lun_eclipse_how(tret[0], SEFLG_SWIEPH, nullptr, attr, serr);
    const std::string kind = (type & SE_ECL_TOTAL) ? "total" : (type & SE_ECL_PARTIAL) ? "partial" : "penumbral";
    const std::string at = toIsoString(static_cast<Instant>(peakMs));
    auto it = std::find_if(ours.begin(), ours.end(), [&](const LunarEclipse& e) {
      return std::fabs(static_cast<double>(e.peak) - peakMs) < 3'600'000;
    });
    ASSERT_NE(it, ours.end()) << "reference eclipse missing from ours: " << kind << " " << at;
    ++matched;
    EXPECT_EQ(it->kind, kind) << at;
    // A contact the Moon only grazes (the shadow edge barely passed) moves by minutes for an
    // arcsecond of geometry; those are kept apart, under a bar of their own.
    auto note = [&](double conditioning, std::optional<Instant> ours, double refJd, const std::string& what) {
      (conditioning < 0.02 ? grazing : contact).note(secondsApart(ours, testing::msOfJulianDayUt(refJd)), what + at);
    };
    contact.note(secondsApart(it->peak, peakMs), "peak " + at);
    note(attr[1], it->penumbralBegin, tret[6], "penumbral begin ");
    note(attr[1], it->penumbralEnd, tret[7], "penumbral end ");
    if (kind != "penumbral") {
      note(attr[0], it->partialBegin, tret[2], "partial begin ");
      note(attr[0], it->partialEnd, tret[3], "partial end ");
      magnitude.note(std::fabs(it->umbralMagnitude - attr[0]), "umbral " + at);
    }
    if (kind == "total") {
      note(attr[0] - 1, it->totalBegin, tret[4], "total begin ");
      note(attr[0] - 1, it->totalEnd, tret[5], "total end ");
    }
    magnitude.note(std::fabs(it->penumbralMagnitude - attr[1]), "penumbral " + at);
  }
  std::printf("lunar eclipses %s vs Swiss Ephemeris: %zu ours, %zu matched\n",
              testing::largeSweep() ? "1900-2100" : "1990-2040", ours.size(), matched);
  EXPECT_EQ(ours.size(), matched);
  // Bars within 1.5 times the largest difference of 1990-2040; 1900-2100 keeps a wider band for
  // contacts, as the truncated lunar series drift further from the reference far from 2000.
  testing::reportFigure("lunar eclipse contacts", contact, "s", testing::barFor(11.0, 19.0));
  testing::reportFigure("lunar eclipse grazing contacts", grazing, "s", 100.0);
  testing::reportFigure("lunar eclipse magnitudes", magnitude, "", 0.0013);
}

TEST(EclipseAccuracy, LocalSolarEclipsesMatchSwissEphemeris1990To2040) {
  testing::initSwissEphemeris();
  const Instant k1990 = sweepStart(), k2041 = sweepEnd();
  struct Place {
    const char* name;
    GeoLocation location;
  };
  const Place places[] = {
      {"Delhi", {28.6139, 77.209, 0.0}}, {"New York", {40.7128, -74.006, 0.0}}, {"Sydney", {-33.8688, 151.2093, 0.0}}};
  testing::WorstCase contact, magnitude;
  for (const auto& place : places) {
    std::vector<EclipseEvent> ours;
    for (Instant cursor = k1990;;) {
      auto ev = getUpcomingSolarEclipse(cursor, place.location, 20000);
      if (!ev || ev->peak >= k2041) break;
      ours.push_back(*ev);
      cursor = ev->end + 1000;
    }
    size_t matched = 0, reference = 0;
    double jd = testing::julianDayUtOf(static_cast<double>(k1990));
    double geopos[3] = {place.location.longitude, place.location.latitude, 0};
    for (;;) {
      testing::useOurDeltaT(static_cast<Instant>(testing::msOfJulianDayUt(jd)));
      double tret[10] = {0}, attr[20] = {0};
      char serr[AS_MAXCH] = {0};
      const int32 type = swe_sol_eclipse_when_loc(jd, SEFLG_SWIEPH, geopos, tret, attr, 0, serr);
      ASSERT_GT(type, 0) << serr;
      const double peakMs = testing::msOfJulianDayUt(tret[0]);
      if (peakMs >= static_cast<double>(k2041)) break;
      jd = tret[0] + 10;
      ++reference;
      const std::string kind = (type & SE_ECL_TOTAL) ? "total" : (type & SE_ECL_ANNULAR) ? "annular" : "partial";
      const std::string at = std::string(place.name) + " " + toIsoString(static_cast<Instant>(peakMs));
      auto it = std::find_if(ours.begin(), ours.end(), [&](const EclipseEvent& e) {
        return std::fabs(static_cast<double>(e.peak) - peakMs) < 3'600'000;
      });
      ASSERT_NE(it, ours.end()) << "reference eclipse missing from ours: " << kind << " " << at;
      ++matched;
      it->description.clear();  // marks it matched
      const auto record = localSolarEclipseAt(*findElongation(0, it->peak - 3 * kDayMs, 6), place.location);
      ASSERT_TRUE(record.has_value());
      // With the maximum below the horizon the reference names the kind seen at the horizon.
      EXPECT_EQ((type & SE_ECL_MAX_VISIBLE) ? record->kind : it->subtype, kind) << at;
      const bool maxVisible = (type & SE_ECL_MAX_VISIBLE) != 0;
      EXPECT_EQ(it->visibleFromLocation, maxVisible) << at;
      contact.note(secondsApart(it->start, testing::msOfJulianDayUt(tret[1])), "first contact " + at);
      contact.note(secondsApart(it->end, testing::msOfJulianDayUt(tret[4])), "last contact " + at);
      if (kind != "partial") {
        contact.note(secondsApart(record->centralBegin, testing::msOfJulianDayUt(tret[2])), "second contact " + at);
        contact.note(secondsApart(record->centralEnd, testing::msOfJulianDayUt(tret[3])), "third contact " + at);
      }
      // With the maximum below the horizon the reference reports the eclipse as seen at sunrise
      // or sunset instead of the geometric maximum; only the contacts compare then.
      if (maxVisible) {
        contact.note(secondsApart(it->peak, peakMs), "peak " + at);
        magnitude.note(std::fabs(it->magnitude - attr[0]), "magnitude " + at);
        // The reference gives the disc-area ratio uncapped during totality (above 1).
        magnitude.note(std::fabs(it->obscuration - std::min(1.0, attr[2])), "obscuration " + at);
      }
    }
    std::printf("solar eclipses %s at %s vs Swiss Ephemeris: %zu reference, %zu ours, %zu matched\n",
                testing::largeSweep() ? "1900-2100" : "1990-2040", place.name, reference, ours.size(), matched);
    // An eclipse of ours alone must be one that only touches sunrise or sunset: the two
    // definitions of "the Sun is up" differ by a fraction of a degree there.
    size_t marginal = 0;
    for (const auto& e : ours) {
      if (e.description.empty()) continue;
      const auto r = localSolarEclipseAt(*findElongation(0, e.peak - 3 * kDayMs, 6), place.location);
      const double visibleAltitude = std::max(r->beginAltitude, r->endAltitude);
      std::printf("  ours only: %s %s, Sun at %.2f deg at its visible contact\n", place.name,
                  toIsoString(e.peak).c_str(), visibleAltitude);
      EXPECT_LT(visibleAltitude, 0.5) << place.name << " " << toIsoString(e.peak);
      ++marginal;
    }
    EXPECT_EQ(ours.size(), matched + marginal) << place.name;
  }
  // Bars within 1.5 times the largest difference of 1990-2040 over the three places; 1900-2100
  // keeps a wider band, as for the lunar eclipses.
  testing::reportFigure("solar eclipse contacts (3 places)", contact, "s", testing::barFor(14.0, 45.0));
  testing::reportFigure("solar eclipse magnitudes (3 places)", magnitude, "", testing::barFor(0.00075, 0.0022));
}

}  // namespace
}  // namespace kirav::engine
