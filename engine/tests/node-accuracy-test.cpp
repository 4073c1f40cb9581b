// The osculating lunar node against Swiss Ephemeris's true node (test-only reference), at the
// same TT. The same construction applied to Swiss Ephemeris's own Moon shows how much of the
// difference is the method and how much our truncated lunar series.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kirav/engine/moon.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

double wrap180(double d) { return std::remainder(d, 360.0); }

double sweTrueNode(double jdTT) {
  double x[6];
  char err[AS_MAXCH] = {0};
  EXPECT_GE(swe_calc(jdTT, SE_TRUE_NODE, SEFLG_SWIEPH, x, err), 0) << err;
  return x[0];
}

// Geometric Moon from the Swiss Ephemeris files, rectangular, mean ecliptic and equinox of date.
Vec3 sweMoon(double jdTT) {
  double x[6];
  char err[AS_MAXCH] = {0};
  EXPECT_GE(swe_calc(jdTT, SE_MOON, SEFLG_SWIEPH | SEFLG_TRUEPOS | SEFLG_NONUT | SEFLG_XYZ, x, err), 0) << err;
  return {x[0], x[1], x[2]};
}

// Our node construction (r x v, v by a symmetric difference) on the reference's Moon.
double nodeOfSweMoon(double jdTT, double h = kNodeStepDays) {
  const Vec3 r = sweMoon(jdTT), a = sweMoon(jdTT + h), b = sweMoon(jdTT - h);
  const Vec3 v{a.x - b.x, a.y - b.y, a.z - b.z};
  const Vec3 pole{r.y * v.z - r.z * v.y, r.z * v.x - r.x * v.z, r.x * v.y - r.y * v.x};
  const double dpsi = computeNutation((jdTT - 2451545.0) / 36525.0).dpsi;
  return std::atan2(pole.x, -pole.y) * kRadToDeg + dpsi / 3600.0;
}

TEST(NodeAccuracy, OsculatingNodeMatchesSwissTrueNode) {
  testing::initSwissEphemeris();
  testing::WorstCase ours, method, stepHalved;
  for (Instant t : testing::sweepInstants1900To2100(777)) {
    const double jdTT = daysSinceJ2000TT(t) + 2451545.0;
    const double reference = sweTrueNode(jdTT);
    const auto at = [&] { return toIsoString(t); };
    const double node = osculatingLunarNode(t);
    ours.noteWith(wrap180(node - reference) * 3600, at);
    method.noteWith(wrap180(nodeOfSweMoon(jdTT) - reference) * 3600, at);
    stepHalved.noteWith(wrap180(osculatingLunarNodeAt(static_cast<double>(t), kNodeStepDays / 2) - node) * 3600, at);
  }
  // The construction on the reference's own geometric Moon leaves 0.4" (its ecliptic of date is
  // not quite ours, and a tilt of the ecliptic moves the node by 1/sin i, 11 times as much);
  // ours reads the node's own latitude series, whose terms were chosen by their weight in the
  // latitude's rate as well as in the latitude (with the position series' latitude it was
  // 3.0"). Bars within 1.5 times the CI sweep's worst; the large sweep keeps the 1" goal.
  testing::reportFigure("osculating node vs swe true node", ours, "\"", testing::barFor(0.75, 1.0));
  testing::reportFigure("node construction on swe Moon vs swe true node", method, "\"", testing::barFor(0.6, 2.6));
  testing::reportFigure("osculating node, half step vs our step", stepHalved, "\"", 0.001);
}

}  // namespace
}  // namespace kirav::engine
