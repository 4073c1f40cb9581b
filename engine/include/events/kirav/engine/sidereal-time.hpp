#pragma once
// Sidereal time: the Earth rotation angle plus the IAU 2006 GMST - ERA polynomial and the
// equation of the equinoxes (without its complementary terms).

#include <cstdint>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

// Greenwich apparent sidereal time in degrees [0, 360), from TT and UTC days since J2000.0.
double greenwichApparentSiderealTime(double daysTT, double daysUT);

// greenwichApparentSiderealTime at the instant's TT and UTC days since J2000.0.
double siderealTimeAt(Instant t);

// Equation of the equinoxes dpsi * cos(epsA + deps) in arcseconds at TT centuries T.
double equationOfEquinoxesArcsec(double centuriesTT);

// What the rise/set scan keeps per UTC day so that sidereal time needs no nutation per call.
struct SiderealDayRecord {
  double eqEqStartArcsec = 0;  // equation of the equinoxes at the day's start
  double eqEqEndArcsec = 0;    // ... and at its end
  double deltaTDays = 0;       // delta T at the day's midpoint, days
};

// The record of UTC day `dayIndex` (start dayIndex * 86,400,000 ms), memoised.
SiderealDayRecord siderealDayRecord(int64_t dayIndex);

// Empties the per-day sidereal table (benchmarks use it for cold calls).
void clearSiderealDayMemo();

// GAST in degrees at `ms` (UTC milliseconds, fractions allowed) from the record of its day:
// the equation of the equinoxes interpolated linearly across the day.
double siderealTimeFromRecord(const SiderealDayRecord& record, int64_t dayIndex, double ms);

}  // namespace kirav::engine
