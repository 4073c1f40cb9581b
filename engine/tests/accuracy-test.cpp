// Our apparent tropical positions against Swiss Ephemeris (DE431-based files), evaluated at the
// same Terrestrial Time: swe_calc gets our own TT Julian day, so delta T cancels out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kirav/engine/moon.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "sweep-figures.hpp"

#include <swephexp.h>

namespace kirav::engine {
namespace {

constexpr double kAuKm = 149597870.7;

double wrap180(double d) {
  d = std::fmod(d, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// Largest and rms error of one quantity over the sweep, with the instant (and body) of the largest.
struct Stat {
  double maxAbs = 0, sumSq = 0;
  int n = 0;
  std::string where;
  void add(double v, Instant t, const char* body = nullptr) {
    if (std::fabs(v) > maxAbs || n == 0) where = toIsoString(t) + (body ? std::string(" ") + body : "");
    maxAbs = std::fmax(maxAbs, std::fabs(v));
    sumSq += v * v;
    ++n;
  }
  double rms() const { return n ? std::sqrt(sumSq / n) : 0; }
};

struct Row {
  std::string name;
  std::string unit;
  double ciBar;
  double largeBar;  // the 20000-instant sweep meets rarer configurations
  Stat stat;
};

// swe_calc with a check that the ephemeris files were used (no silent Moshier fallback).
void reference(double jdTT, int body, int flags, double out[6]) {
  char err[AS_MAXCH] = {0};
  const int got = swe_calc(jdTT, body, flags, out, err);
  ASSERT_GE(got, 0) << err;
  if (body != SE_MEAN_NODE && body != SE_ECL_NUT) {
    ASSERT_TRUE(got & SEFLG_SWIEPH) << "ephemeris files missing: " << err;
  }
}

TEST(Accuracy, ApparentPositionsMatchSwissEphemeris) {
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  // Bars sit within 1.5 times the largest error of the 300-instant sweep, so a regression of the
  // series shows; the 20000-instant sweep keeps a wider band where it finds more.
  std::vector<Row> rows = {
      {"Sun longitude", "\"", 0.8, 0.8, {}},          {"Moon longitude", "\"", 2.35, 2.35, {}},
      {"Mercury longitude", "\"", 0.55, 0.55, {}},    {"Venus longitude", "\"", 0.8, 1.7, {}},
      {"Mars longitude", "\"", 1.0, 1.55, {}},        {"Jupiter longitude", "\"", 1.5, 1.5, {}},
      {"Saturn longitude", "\"", 1.05, 1.05, {}},     {"Mean node longitude", "\"", 20.0, 20.0, {}},
      {"Sun latitude", "\"", 0.4, 0.4, {}},           {"Moon latitude (full)", "\"", 0.25, 0.4, {}},
      {"Moon distance (full)", "km", 0.27, 0.27, {}}, {"Planet latitudes", "\"", 1.15, 1.15, {}},
      {"Nutation dpsi", "\"", 0.006, 0.006, {}},      {"Nutation deps", "\"", 0.003, 0.003, {}},
  };
  const int planets[] = {SE_MERCURY, SE_VENUS, SE_MARS, SE_JUPITER, SE_SATURN};
  const char* planetNames[] = {"Mercury", "Venus", "Mars", "Jupiter", "Saturn"};
  for (Instant t : testing::sweepInstants1900To2100(1234)) {
    const double jd = daysSinceJ2000TT(t) + 2451545.0;
    double x[6];
    reference(jd, SE_SUN, SEFLG_SWIEPH, x);
    const SunPosition sun = sunPosition(t);
    rows[0].stat.add(wrap180(sunApparentLongitude(t) - x[0]) * 3600, t);
    rows[8].stat.add((sun.latitude - x[1]) * 3600, t);

    reference(jd, SE_MOON, SEFLG_SWIEPH, x);
    const MoonPosition moon = moonPosition(t);
    rows[1].stat.add(wrap180(moonApparentLongitude(t) - x[0]) * 3600, t);
    rows[9].stat.add((moon.latitude - x[1]) * 3600, t);
    // Geometric distance: the reference's apparent distance carries an aberration scaling.
    reference(jd, SE_MOON, SEFLG_SWIEPH | SEFLG_TRUEPOS, x);
    rows[10].stat.add(moon.distance - x[2] * kAuKm, t);

    // Without the Sun's light deflection, which our model leaves out: it reaches 2-4" only for a
    // planet behind the solar disk, where the comparison would measure nothing of ours.
    for (int p = 0; p < 5; ++p) {
      reference(jd, planets[p], SEFLG_SWIEPH | SEFLG_NOGDEFL, x);
      const GeocentricPosition g = planetGeocentric(static_cast<Planet>(p), t);
      rows[2 + p].stat.add(wrap180(g.longitude - x[0]) * 3600, t);
      rows[11].stat.add((g.latitude - x[1]) * 3600, t, planetNames[p]);
    }
    reference(jd, SE_MEAN_NODE, SEFLG_SWIEPH, x);
    rows[7].stat.add(wrap180(meanLunarNode(t) - x[0]) * 3600, t);

    reference(jd, SE_ECL_NUT, 0, x);
    const Nutation n = computeNutation((jd - 2451545.0) / 36525.0);
    rows[12].stat.add(n.dpsi - x[2] * 3600, t);
    rows[13].stat.add(n.deps - x[3] * 3600, t);
  }
  std::printf("%-22s %12s %12s  (%d instants, 1900-2100)\n", "quantity", "max", "rms", rows[0].stat.n);
  for (const Row& r : rows)
    std::printf("%-22s %10.4f%-2s %10.4f%-2s\n", r.name.c_str(), r.stat.maxAbs, r.unit.c_str(), r.stat.rms(),
                r.unit.c_str());
  for (const Row& r : rows)
    testing::reportFigure(
        {"positions " + r.name, r.stat.maxAbs, r.unit, testing::barFor(r.ciBar, r.largeBar), r.stat.n, r.stat.where});
}

}  // namespace
}  // namespace kirav::engine
