/*
 * Computes when the Sun or the Moon crosses the horizon at a place, and the altitude and azimuth
 * of a body at one instant. The event search walks UTC days: each day is stepped in 12-minute
 * intervals over an altitude function whose zeros are the crossings, and sign changes are bisected
 * to about a millisecond. Body vectors come from four-day Chebyshev interpolants. Interpolants,
 * day scans and per-event lists sit in shared memo tables, each stage feeding the next.
 * bodyAltitude bypasses the interpolants, evaluates the positions directly and applies an
 * altitude-dependent refraction.
 */
#include "kirav/engine/rise-set.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/trig.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"
#include "rise-set-memo.hpp"

namespace kirav::engine {
namespace {

constexpr double kArcsecToRad = std::numbers::pi / 648000.0;

constexpr double kScanStepMs = 720'000;        // 12 minutes
constexpr double kRateBoundDegPerDay = 380.0;  // bound on |df/dt| of the altitude function
constexpr int kMaxSubdivisionDepth = 12;
constexpr double kBisectionStopMs = 0.864;  // 1e-5 day
constexpr int64_t kBlockDays = 4;
constexpr double kBlockMs = 345'600'000;
// Below 2^52 ms a double still resolves half milliseconds, so the bisection can split any gap
// wider than 0.864 ms. Beyond it neighbours lie 1 ms apart and the loop might never narrow.
constexpr int64_t kSolverLimitMs = int64_t{1} << 52;

// Observer's distance from the Earth's axis and height above the equatorial plane, AU.
struct ObserverDistances {
  double equatorialAu, polarAu;
};

ObserverDistances observerDistances(const GeoLocation& loc) {
  const double phi = loc.latitude * kDegToRad;
  const double hKm = loc.elevation.value_or(0.0) / 1000.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  // c and s turn geodetic latitude into distances on the flattened Earth. At the equator c is 1,
  // giving the equatorial radius plus height; at a pole s equals the axis ratio, giving the polar
  // radius plus height.
  const double c = 1.0 / std::sqrt(cphi * cphi + kEarthAxisRatioSquared * sphi * sphi);
  const double s = kEarthAxisRatioSquared * c;
  return {(kEarthEquatorialRadiusKm * c + hKm) * cphi / kAuKm, (kEarthEquatorialRadiusKm * s + hKm) * sphi / kAuKm};
}

// Ecliptic of date (degrees, AU) to the true equator of date with obliquity `eps` (radians).
Vec3 eclipticToEquatorial(double lonDeg, double latDeg, double r, double eps) {
  const double l = lonDeg * kDegToRad, b = latDeg * kDegToRad;
  const double x = r * std::cos(b) * std::cos(l);
  const double y = r * std::cos(b) * std::sin(l);
  const double z = r * std::sin(b);
  const double ce = std::cos(eps), se = std::sin(eps);
  return {x, y * ce - z * se, y * se + z * ce};
}

double trueObliquityRad(double centuriesTT) {
  const auto nut = computeNutation(centuriesTT);
  const double deps = nut.deps;
  return (meanObliquity(centuriesTT) + deps) * kArcsecToRad;
}

// Vector of the body at a node instant, from the series the scan uses (the Moon's reduced
// distance series is plenty for a horizon crossing).
Vec3 scanBodyVector(Body body, Instant t) {
  const double eps = trueObliquityRad(julianCenturiesTT(t));
  if (body == Body::Sun) {
    const auto p = sunPosition(t);
    return eclipticToEquatorial(p.longitude, p.latitude, p.distance, eps);
  }
  const auto p = moonPositionReduced(t);
  return eclipticToEquatorial(p.longitude, p.latitude, p.distance / kAuKm, eps);
}

// Chebyshev abscissae cos(pi j / 10), j = 0..10, and the barycentric weights.
struct ChebyshevNodes {
  std::array<double, 11> x;
  std::array<double, 11> w;
};
const ChebyshevNodes& chebyshevNodes() {
  static const ChebyshevNodes nodes = [] {
    ChebyshevNodes n{};
    for (int j = 0; j <= 10; ++j) {
      n.x[j] = std::cos(std::numbers::pi * j / 10.0);
      // Signs alternate and the end weights are halved: 0.5, -1, 1, and so on to 0.5. A common
      // factor would not matter, as interpolate divides it out.
      n.w[j] = ((j == 0 || j == 10) ? 0.5 : 1.0) * ((j % 2) ? -1.0 : 1.0);
    }
    return n;
  }();
  return nodes;
}

BodyInterpolantTable& interpolantTable() {
  static BodyInterpolantTable table;
  return table;
}
DayScanTable& dayScanTable() {
  static DayScanTable table;
  return table;
}
DayEventsTable& dayEventsTable() {
  static DayEventsTable table;
  return table;
}

// Eleven evaluations of the series serve four UTC days for every observer, since the vectors are
// geocentric. Block 0 has its middle at day 2, node 0 at day 4 and node 10 at day 0.
BodyInterpolant bodyInterpolant(Body body, int64_t block) {
  const BodyBlockKey key{body, block};
  if (auto hit = interpolantTable().get(key)) return *hit;
  const auto& cheb = chebyshevNodes();
  const double mid = static_cast<double>(block) * kBlockMs + kBlockMs / 2;
  BodyInterpolant in;
  for (int j = 0; j <= 10; ++j) {
    const auto t = static_cast<Instant>(std::llround(mid + kBlockMs / 2 * cheb.x[j]));
    in.nodes[j] = scanBodyVector(body, t);
  }
  interpolantTable().put(key, in);
  return in;
}

Vec3 interpolate(const BodyInterpolant& in, int64_t block, double ms) {
  const auto& cheb = chebyshevNodes();
  const double mid = static_cast<double>(block) * kBlockMs + kBlockMs / 2;
  const double x = (ms - mid) / (kBlockMs / 2);
  double num[3] = {0, 0, 0};
  double den = 0;
  for (int j = 0; j <= 10; ++j) {
    // At a node the quotient below would divide by zero, so the stored vector is returned as it
    // is.
    if (x == cheb.x[j]) return in.nodes[j];
    const double q = cheb.w[j] / (x - cheb.x[j]);
    num[0] += q * in.nodes[j].x;
    num[1] += q * in.nodes[j].y;
    num[2] += q * in.nodes[j].z;
    den += q;
  }
  return {num[0] / den, num[1] / den, num[2] / den};
}

// Everything the altitude function needs for one body, observer and UTC day.
struct DayContext {
  int64_t day;
  int64_t block;
  BodyInterpolant interpolant;
  SiderealDayRecord sidereal;
  ObserverDistances observer;
  double latitudeRad, longitudeDeg;
  double cosPhi, sinPhi;
  double radiusAu;
};

DayContext makeDayContext(Body body, const GeoLocation& loc, int64_t day) {
  DayContext c;
  c.day = day;
  // Floor division keeps days before 1970 in their own blocks: day -1 falls in block -1, which
  // covers days -4 to -1, where truncation would give 0.
  c.block = floorDiv(day, kBlockDays);
  c.interpolant = bodyInterpolant(body, c.block);
  c.sidereal = siderealDayRecord(day);
  c.observer = observerDistances(loc);
  c.latitudeRad = loc.latitude * kDegToRad;
  c.longitudeDeg = loc.longitude;
  c.cosPhi = std::cos(c.latitudeRad);
  c.sinPhi = std::sin(c.latitudeRad);
  c.radiusAu = body == Body::Sun ? kSunRadiusAu : kMoonRadiusAu;
  return c;
}

// Altitude of the body's centre from the observer's position, so parallax is included, plus the
// body's angular radius and the horizon refraction. Zero is thus the moment the upper limb appears
// on the horizon, and negative means below it.
double altitudeFunction(const DayContext& c, double ms) {
  const Vec3 p = interpolate(c.interpolant, c.block, ms);
  const double theta = (siderealTimeFromRecord(c.sidereal, c.day, ms) + c.longitudeDeg) * kDegToRad;
  const double ct = engineCos(theta), st = engineSin(theta);
  const double vx = p.x - c.observer.equatorialAu * ct;
  const double vy = p.y - c.observer.equatorialAu * st;
  const double vz = p.z - c.observer.polarAu;
  const double norm = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double sinA = std::clamp((vx * c.cosPhi * ct + vy * c.cosPhi * st + vz * c.sinPhi) / norm, -1.0, 1.0);
  return std::asin(sinA) * kRadToDeg + (c.radiusAu / norm) * kRadToDeg + kHorizonRefractionDeg;
}

struct Scanner {
  const DayContext& ctx;
  DayHorizonEvents events;

  // Keeps [lo, hi] with f(lo) on the side the body leaves; the event is the midpoint.
  Instant bisect(double lo, double hi, bool loBelow) {
    while (hi - lo > kBisectionStopMs) {
      const double mid = (lo + hi) / 2;
      const bool midBelow = altitudeFunction(ctx, mid) < 0;
      if (midBelow == loBelow)
        lo = mid;
      else
        hi = mid;
    }
    return static_cast<Instant>(std::trunc((lo + hi) / 2));
  }

  // Records the crossings in [a, b], given the values at both ends. Zero counts as above, so a
  // rise that reaches zero on a shared boundary is recorded once. Without a sign change the
  // interval may still hide a rise and a set, as near a grazing pass, and it is halved until the
  // rate bound rules that out or the depth limit is reached.
  void step(double a, double b, double fa, double fb, int depth) {
    if (fa < 0 && fb >= 0) {
      events.rises.push_back(bisect(a, b, true));
      return;
    }
    if (fa >= 0 && fb < 0) {
      events.sets.push_back(bisect(a, b, false));
      return;
    }
    if (depth >= kMaxSubdivisionDepth) return;
    // The function cannot bend back across the horizon faster than the rate bound allows.
    const double r = kRateBoundDegPerDay * (b - a) / kDayMs;
    // (fa + fb + r) / 2 is the highest value reachable in between. Over 12 minutes r is about 3.17
    // degrees: ends of -10 and -12 give -9.4 and are dismissed, while -1 and -1.5 give 0.33 and
    // are split.
    if (fa < 0 && (fa + fb + r) / 2 < 0) return;
    if (fa >= 0 && (fa + fb - r) / 2 >= 0) return;
    const double m = (a + b) / 2;
    const double fm = altitudeFunction(ctx, m);
    step(a, m, fa, fm, depth + 1);
    step(m, b, fm, fb, depth + 1);
  }
};

DayHorizonEvents scanDay(Body body, const GeoLocation& loc, int64_t day) {
  const DayContext ctx = makeDayContext(body, loc, day);
  const double start = static_cast<double>(day) * kDayMs;
  Scanner s{ctx, {}};
  double a = start;
  double fa = altitudeFunction(ctx, a);
  for (int i = 1; i <= 120; ++i) {
    const double b = start + i * kScanStepMs;
    const double fb = altitudeFunction(ctx, b);
    s.step(a, b, fa, fb, 0);
    a = b;
    fa = fb;
  }
  const auto dayStart = day * kDayMs, dayEnd = dayStart + kDayMs;
  auto keep = [&](std::vector<Instant>& v) {
    // The day is half open, so a crossing at midnight belongs to the day it starts and is not
    // listed twice. findHorizonEvent relies on the ascending order made by the sort.
    std::erase_if(v, [&](Instant t) { return t < dayStart || t >= dayEnd; });
    std::sort(v.begin(), v.end());
  };
  keep(s.events.rises);
  keep(s.events.sets);
  return s.events;
}

DayScanKey dayKey(Body body, const GeoLocation& loc, int64_t day) {
  return {body, std::bit_cast<uint64_t>(loc.latitude), std::bit_cast<uint64_t>(loc.longitude),
          std::bit_cast<uint64_t>(loc.elevation.value_or(0.0)), day};
}

// Adds a table of single-event lists above the day scans. One scan yields rises and sets together,
// so asking for the set after the rise costs no new scan while the day's entry is still held.
std::vector<Instant> eventsOfDay(Body body, HorizonEvent event, const GeoLocation& loc, int64_t day) {
  const DayEventsKey key{dayKey(body, loc, day), event};
  if (auto hit = dayEventsTable().get(key)) return *hit;
  DayHorizonEvents all = horizonEventsOfDay(body, loc, day);
  std::vector<Instant> list = event == HorizonEvent::Rise ? std::move(all.rises) : std::move(all.sets);
  dayEventsTable().put(key, list);
  return list;
}

bool dayWithinSolverRange(int64_t day) {
  // 128 bits, because day times kDayMs can overflow int64 for a far day before the limit is
  // compared.
  const __int128 start = static_cast<__int128>(day) * kDayMs;
  return start >= -static_cast<__int128>(kSolverLimitMs) && start + kDayMs <= kSolverLimitMs;
}

std::string placeText(Instant t, const GeoLocation& loc, double days) {
  return runtime::numberToString(days) + " days for (" + runtime::numberToString(loc.latitude) + "°, " +
         runtime::numberToString(loc.longitude) + "°) near " + toIsoString(t);
}

}  // namespace

std::size_t BodyBlockKeyHash::operator()(const BodyBlockKey& k) const {
  return memoHashCombine(std::hash<int64_t>{}(k.block), static_cast<std::size_t>(k.body));
}

std::size_t DayScanKeyHash::operator()(const DayScanKey& k) const {
  std::size_t h = std::hash<int64_t>{}(k.day);
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.latitudeBits));
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.longitudeBits));
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.elevationBits));
  return memoHashCombine(h, static_cast<std::size_t>(k.body));
}

std::size_t DayEventsKeyHash::operator()(const DayEventsKey& k) const {
  return memoHashCombine(DayScanKeyHash{}(k.day), static_cast<std::size_t>(k.event));
}

// The tables are cleared together because later stages keep results derived from earlier ones:
// dropping the interpolants alone would leave old day scans in use.
void clearRiseSetMemo() {
  interpolantTable().clear();
  dayScanTable().clear();
  dayEventsTable().clear();
  clearSiderealDayMemo();
}

double scanAltitudeFunction(Body body, const GeoLocation& location, double ms) {
  const auto day = static_cast<int64_t>(std::floor(ms / kDayMs));
  return altitudeFunction(makeDayContext(body, location, day), ms);
}

DayHorizonEvents horizonEventsOfDay(Body body, const GeoLocation& location, int64_t dayIndex) {
  const DayScanKey key = dayKey(body, location, dayIndex);
  if (auto hit = dayScanTable().get(key)) return *hit;
  DayHorizonEvents events = scanDay(body, location, dayIndex);
  dayScanTable().put(key, events);
  return events;
}

std::optional<Instant> findHorizonEvent(Body body, HorizonEvent event, Instant t, const GeoLocation& location,
                                        double days) {
  const int64_t first = floorDiv(t, kDayMs);
  const double limit = static_cast<double>(t) + days * kDayMs;
  // The extra day covers a start in mid-day: with days = 1 and t at 18:00, the limit falls at
  // 18:00 on the next day, and i runs up to 2.
  for (int64_t i = 0; static_cast<double>(i) <= days + 1; ++i) {
    const int64_t day = first + i;
    if (!dayWithinSolverRange(day))
      throw PanchangError(PanchangErrorCode::InvalidDate,
                          "Date must be within 2^52 ms of 1970 for the rise and set solver, got " + toIsoString(t));
    for (Instant e : eventsOfDay(body, event, location, day)) {
      // The first event at or after t decides. Lists ascend and days are visited in order, so if
      // it lies past the limit no later one can qualify.
      if (e < t) continue;
      if (static_cast<double>(e) <= limit) return e;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

Instant getSunrise(Instant t, const GeoLocation& location, double days) {
  validateLocation(location);
  validateDate(t, DateMode::Any);
  if (auto e = findHorizonEvent(Body::Sun, HorizonEvent::Rise, t, location, days)) return *e;
  throw PanchangError(PanchangErrorCode::NoSunrise,
                      "No sunrise found within " + placeText(t, location, days) +
                          ". This location may be experiencing midnight sun or polar night.");
}

Instant getSunset(Instant t, const GeoLocation& location, double days) {
  validateLocation(location);
  validateDate(t, DateMode::Any);
  if (auto e = findHorizonEvent(Body::Sun, HorizonEvent::Set, t, location, days)) return *e;
  throw PanchangError(PanchangErrorCode::NoSunset, "No sunset found within " + placeText(t, location, days) + ".");
}

// The Moon crosses the horizon about 50 minutes later each day on average, so a day without a
// moonrise is ordinary and yields an empty result, where the Sun functions throw.
std::optional<Instant> getMoonrise(Instant t, const GeoLocation& location, double days) {
  validateLocation(location);
  validateDate(t, DateMode::Any);
  return findHorizonEvent(Body::Moon, HorizonEvent::Rise, t, location, days);
}

std::optional<Instant> getMoonset(Instant t, const GeoLocation& location, double days) {
  validateLocation(location);
  validateDate(t, DateMode::Any);
  return findHorizonEvent(Body::Moon, HorizonEvent::Set, t, location, days);
}

double refraction(double h) {
  if (!(h >= -90.0 && h <= 90.0)) return 0.0;
  // The formula works in arcminutes and breaks down near -5.11 degrees, so its input stops at -1;
  // below that the value shrinks linearly, reaching 0 at -90. For h = 0 it gives about 0.48
  // degrees.
  const double hp = std::max(h, -1.0);
  double r = 1.02 / std::tan((hp + 10.3 / (hp + 5.11)) * kDegToRad) / 60.0;
  if (h < -1.0) r *= (h + 90.0) / 89.0;
  return r;
}

Vec3 sunEquatorialAu(Instant t) {
  const double eps = trueObliquityRad(julianCenturiesTT(t));
  const auto p = sunPosition(t);
  return eclipticToEquatorial(p.longitude, p.latitude, p.distance, eps);
}

Vec3 moonEquatorialAu(Instant t) {
  const double eps = trueObliquityRad(julianCenturiesTT(t));
  const auto p = moonPosition(t);
  return eclipticToEquatorial(p.longitude, p.latitude, p.distance / kAuKm, eps);
}

Vec3 observerGeocentricAu(const GeoLocation& location, double siderealTimeDeg) {
  const ObserverDistances d = observerDistances(location);
  const double theta = (siderealTimeDeg + location.longitude) * kDegToRad;
  return {d.equatorialAu * std::cos(theta), d.equatorialAu * std::sin(theta), d.polarAu};
}

// Projects v on the zenith direction of the place. v must start at the observer, as in
// bodyAltitude; a geocentric vector would leave parallax out.
double geometricAltitude(const Vec3& v, double latitudeDeg, double longitudeDeg, double siderealTimeDeg) {
  const double norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (norm == 0) return 0.0;
  const double phi = latitudeDeg * kDegToRad;
  const double theta = (siderealTimeDeg + longitudeDeg) * kDegToRad;
  const double dot =
      (v.x * std::cos(phi) * std::cos(theta) + v.y * std::cos(phi) * std::sin(theta) + v.z * std::sin(phi)) / norm;
  return std::asin(std::clamp(dot, -1.0, 1.0)) * kRadToDeg;
}

double bodyAltitude(Instant t, const GeoLocation& location, Body body) {
  const double gast = siderealTimeAt(t);
  const Vec3 p = body == Body::Sun ? sunEquatorialAu(t) : moonEquatorialAu(t);
  const Vec3 o = observerGeocentricAu(location, gast);
  const double a = geometricAltitude({p.x - o.x, p.y - o.y, p.z - o.z}, location.latitude, location.longitude, gast);
  return a + refraction(a);
}

double sunAltitude(Instant t, const GeoLocation& location) { return bodyAltitude(t, location, Body::Sun); }

// Tests the refracted centre of the Sun, while getSunrise times the upper limb, so the two need
// not switch at the same instant.
bool isSunUp(Instant t, const GeoLocation& location) { return sunAltitude(t, location) > 0; }

double bodyAzimuth(const Vec3& v, double latitudeDeg, double longitudeDeg, double siderealTimeDeg) {
  const double phi = latitudeDeg * kDegToRad;
  const double theta = (siderealTimeDeg + longitudeDeg) * kDegToRad;
  // m points east and n north, so atan2 counts clockwise from north: due east is 90, due west is
  // -90 and becomes 270. The length of v cancels.
  const double m = -v.x * std::sin(theta) + v.y * std::cos(theta);
  const double n = -v.x * std::sin(phi) * std::cos(theta) - v.y * std::sin(phi) * std::sin(theta) + v.z * std::cos(phi);
  double az = std::atan2(m, n) * kRadToDeg;
  if (az < 0) az += 360.0;
  if (az >= 360.0) az -= 360.0;
  return az;
}

}  // namespace kirav::engine
