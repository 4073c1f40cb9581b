#pragma once
// Instants and the time arguments the theories are evaluated at.

#include <cstdint>

namespace kirav::engine {

// UTC milliseconds since 1970-01-01T00:00:00Z; UTC stands in for UT (UT1 - UTC ignored).
using Instant = int64_t;

inline constexpr Instant kJ2000Ms = 946'728'000'000;  // 2000-01-01T12:00:00Z
inline constexpr int64_t kDayMs = 86'400'000;

// Julian day on the UTC axis: ms / 86,400,000 + 2,440,587.5.
double julianDayUT(Instant t);
// (julianDayUT - 2,451,545) / 36,525.
double julianCenturiesUT(Instant t);
// TT - UT in seconds: Espenak-Meeus polynomials, the IERS leap-second table 1972-2027,
// polynomial plus a continuity offset after 2027-01-01.
double deltaTSeconds(Instant t);
// Days from J2000.0 on the TT axis: (ms - J2000) / 86,400,000 + deltaT / 86,400.
double daysSinceJ2000TT(Instant t);
// daysSinceJ2000TT / 36,525 (T) and / 365,250 (tau).
double julianCenturiesTT(Instant t);
double julianMillenniaTT(Instant t);

}  // namespace kirav::engine
