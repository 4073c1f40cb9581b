/*
 * Computes Greenwich apparent sidereal time in degrees, either directly for an instant or from a
 * record held per UTC day. Both routes end in gastFrom, which joins the Earth rotation angle, a
 * precession polynomial and the equation of the equinoxes. The direct route evaluates nutation for
 * the exact moment, while the record route interpolates between values for the two ends of the day
 * and so needs no nutation call. Records are built on the first request for a day and kept in one
 * table shared by the whole process.
 */
#include "kirav/engine/sidereal-time.hpp"

#include <cmath>
#include <numbers>

#include "kirav/engine/nutation.hpp"
#include "sidereal-time-memo.hpp"

namespace kirav::engine {
namespace {

constexpr double kArcsecToRad = std::numbers::pi / 648000.0;

double daysUtSinceJ2000(double ms) { return (ms - static_cast<double>(kJ2000Ms)) / kDayMs; }

// Earth rotation angle (IERS 2010, eq. 5.15) in degrees; the split into fractions keeps the
// large day count from eating the precision of the rotation rate.
double earthRotationDegrees(double dUT) {
  // Whole days of dUT add whole turns, so only their fraction is kept before the sum.
  const double turns = std::fmod(std::fmod(0.779057273264 + 0.00273781191135448 * dUT, 1.0) + std::fmod(dUT, 1.0), 1.0);
  return turns * 360.0;
}

// GMST - ERA in arcseconds, IAU 2006 (Capitaine et al. 2003), plus the given equation of
// the equinoxes.
double gastFrom(double dUT, double centuriesTT, double eqEqArcsec) {
  const double t = centuriesTT;
  const double poly =
      0.014506 + t * (4612.156534 + t * (1.3915817 + t * (-0.00000044 + t * (-0.000029956 + t * -0.0000000368))));
  double deg = std::fmod(earthRotationDegrees(dUT) + (eqEqArcsec + poly) / 3600.0, 360.0);
  // fmod keeps the sign of its argument, so a moment before J2000 can give -10, which becomes 350.
  if (deg < 0) deg += 360.0;
  // A tiny negative value plus 360 can round to exactly 360, which must fold back to 0.
  if (deg >= 360.0) deg -= 360.0;
  return deg;
}

SiderealDayTable& dayTable() {
  static SiderealDayTable table;
  return table;
}

}  // namespace

double equationOfEquinoxesArcsec(double centuriesTT) {
  const auto nut = computeNutation(centuriesTT);
  const double dpsi = nut.dpsi;
  const double deps = nut.deps;
  const double trueObliquity = (meanObliquity(centuriesTT) + deps) * kArcsecToRad;
  return dpsi * std::cos(trueObliquity);
}

double greenwichApparentSiderealTime(double daysTT, double daysUT) {
  const double t = daysTT / 36525.0;
  return gastFrom(daysUT, t, equationOfEquinoxesArcsec(t));
}

double siderealTimeAt(Instant t) {
  return greenwichApparentSiderealTime(daysSinceJ2000TT(t), daysUtSinceJ2000(static_cast<double>(t)));
}

SiderealDayRecord siderealDayRecord(int64_t dayIndex) {
  auto& table = dayTable();
  if (auto hit = table.get(dayIndex)) return *hit;
  const Instant start = dayIndex * kDayMs;
  SiderealDayRecord r;
  r.eqEqStartArcsec = equationOfEquinoxesArcsec(daysSinceJ2000TT(start) / 36525.0);
  r.eqEqEndArcsec = equationOfEquinoxesArcsec(daysSinceJ2000TT(start + kDayMs) / 36525.0);
  // Delta T changes so slowly that its value at midday serves for the whole day.
  r.deltaTDays = deltaTSeconds(start + kDayMs / 2) / kSecondsPerDay;
  table.put(dayIndex, r);
  return r;
}

void clearSiderealDayMemo() { dayTable().clear(); }

double siderealTimeFromRecord(const SiderealDayRecord& record, int64_t dayIndex, double ms) {
  const double dayStart = static_cast<double>(dayIndex) * kDayMs;
  const double fraction = (ms - dayStart) / kDayMs;
  // The fraction is 0 at the day's start and 1 at its end; an ms outside that day would
  // extrapolate.
  const double eqEq = record.eqEqStartArcsec + (record.eqEqEndArcsec - record.eqEqStartArcsec) * fraction;
  const double dUT = daysUtSinceJ2000(ms);
  return gastFrom(dUT, (dUT + record.deltaTDays) / 36525.0, eqEq);
}

}  // namespace kirav::engine
