/*
 * Finds lunar and local solar eclipses by stepping through full or new Moons, dropping those where
 * the Moon's latitude is too large, then refining the peak as a minimum of separation and the
 * contacts as zero crossings. The outcome per syzygy is memoised, including "none". The public
 * searches turn it into events with visibility, sutak times and text, and the list functions
 * repeat those searches from just after each event's end. Searches work in double milliseconds,
 * rounded to an Instant before positions are evaluated.
 */
#include "kirav/engine/eclipses.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <numbers>

#include "eclipses-memo.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

constexpr double kSunRadiusKm = 695'700;
constexpr double kMoonRadiusKm = 1738.1;
// Smallest first probe in findContact. A grazing eclipse has an expected half-duration near 0, and
// without this the probes would barely leave the peak.
constexpr double kMinBracketMs = 60'000;
constexpr double kSyzygySpacingMs = 2'548'800'000;  // 29.5 days: at most one syzygy of a kind
// Moves the cursor past the syzygy just found so that it is not found again, yet well short of the
// next one of its kind.
constexpr int64_t kAfterSyzygyMs = 10 * kDayMs;
constexpr int64_t kLunarSutakLeadMs = 32'400'000;  // 9 h
constexpr int64_t kSolarSutakLeadMs = 43'200'000;  // 12 h

using Ms = double;

// Because of this rounding the searched functions are flat within a millisecond, so results finer
// than that have no meaning.
Instant toInstant(Ms t) { return static_cast<Instant>(std::llround(t)); }

double norm(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Angle between two vectors in degrees, atan2(|a x b|, a . b): accurate at small angles.
double angleBetween(const Vec3& a, const Vec3& b) {
  const Vec3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::atan2(norm(c), a.x * b.x + a.y * b.y + a.z * b.z) * kRadToDeg;
}

Vec3 unitSpherical(double lonDeg, double latDeg) {
  const double l = lonDeg * kDegToRad, b = latDeg * kDegToRad;
  return {std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b)};
}

// --- lunar eclipse geometry -------------------------------------------------------------

struct ShadowGeometry {
  double separation;  // Moon to the anti-Sun, degrees
  // Angular radii of the two shadow cones at the Moon's distance, in degrees.
  double umbra, penumbra;
  double moonSemiDiameter;
};

// The Sun's distance arrives in astronomical units and the Moon's in kilometres, so just the first
// is converted.
ShadowGeometry shadowAt(Instant t) {
  const auto sun = sunPosition(t);
  const auto moon = moonPosition(t);
  const double sunKm = sun.distance * kAuKm;
  const double moonKm = moon.distance;
  const double parallaxMoon = std::asin(kEarthEquatorialRadiusKm / moonKm) * kRadToDeg;
  const double parallaxSun = std::asin(kEarthEquatorialRadiusKm / sunKm) * kRadToDeg;
  const double sunSemi = std::asin(kSunRadiusKm / sunKm) * kRadToDeg;
  ShadowGeometry g;
  g.moonSemiDiameter = std::asin(kMoonRadiusKm / moonKm) * kRadToDeg;
  // The Sun's semi-diameter narrows the umbra and widens the penumbra. Leaving the enlargement
  // aside, 0.95 + 0.0024 - 0.267 gives about 0.69 degrees, and adding instead gives about 1.22.
  g.umbra = kShadowEnlargement * (parallaxMoon + parallaxSun) - sunSemi;
  g.penumbra = kShadowEnlargement * (parallaxMoon + parallaxSun) + sunSemi;
  // The shadow axis points away from the Sun: half a turn in longitude and the opposite latitude.
  g.separation =
      angleBetween(unitSpherical(moon.longitude, moon.latitude), unitSpherical(sun.longitude + 180.0, -sun.latitude));
  return g;
}

// --- local solar geometry -----------------------------------------------------------------

struct SolarGeometry {
  double separation;  // topocentric Sun-Moon angle, degrees
  double sunSemiDiameter, moonSemiDiameter;
  double sunAltitude;  // refraction included
  double sunAzimuth;
};

// Subtracting the observer's position from both bodies brings in parallax, which makes the result
// local. Everything shares one sidereal time, so the observer and the altitudes refer to the same
// rotation of the Earth.
SolarGeometry solarAt(Instant t, const GeoLocation& loc) {
  const double gast = siderealTimeAt(t);
  const Vec3 o = observerGeocentricAu(loc, gast);
  const Vec3 s = sub(sunEquatorialAu(t), o);
  const Vec3 m = sub(moonEquatorialAu(t), o);
  SolarGeometry g;
  g.separation = angleBetween(s, m);
  g.sunSemiDiameter = std::asin(kSunRadiusAu / norm(s)) * kRadToDeg;
  g.moonSemiDiameter = std::asin(kMoonRadiusKm / (norm(m) * kAuKm)) * kRadToDeg;
  const double alt = geometricAltitude(s, loc.latitude, loc.longitude, gast);
  g.sunAltitude = alt + refraction(alt);
  g.sunAzimuth = bodyAzimuth(s, loc.latitude, loc.longitude, gast);
  return g;
}

// --- searches -------------------------------------------------------------------------------

// Moves x towards the minimum of f by one parabolic step per step size.
template <class F>
Ms parabolicMinimum(F&& f, Ms x, std::initializer_list<double> steps) {
  // Each pass fits a parabola through three points h apart and moves to its lowest point. With h =
  // 100 and values 4, 1, 2 the second difference is 4 and the move is 100 * 2 / 8 = 25.
  for (double h : steps) {
    const double fm = f(x - h), f0 = f(x), fp = f(x + h);
    const double d2 = fm - 2 * f0 + fp;
    // No upward curve means no minimum to aim at, so x moves a full step towards the lower side.
    if (!(d2 > 0)) {
      x = fm < fp ? x - h : x + h;
    } else {
      // The clamp keeps one pass from jumping beyond its own samples. In total x can move by at
      // most the sum of the steps, so the starting point must be nearer to the minimum than that.
      x += std::round(std::clamp(h * (fm - fp) / (2 * d2), -h, h));
    }
  }
  return x;
}

// The instant where f turns non-negative going from x0 (f(x0) < 0) in `direction`: probes
// outward from the expected half-duration, then regula falsi with the Illinois halving.
template <class F>
std::optional<Instant> findContact(F&& f, Ms x0, int direction, double expectedMs, double limitMs) {
  // A negative value means x0 lies inside the contact radius; otherwise there is no contact to
  // look for.
  double fa = f(x0);
  if (!(fa < 0)) return std::nullopt;
  Ms a = x0;
  Ms b = 0;
  double fb = 0;
  bool bracketed = false;
  double c = std::max(expectedMs, kMinBracketMs);
  // Probes grow by 1.6 each time: from 60 s, the twelfth is about 2.9 hours out. Each one still
  // inside becomes the new near end, which keeps the bracket narrow.
  for (int i = 0; i < 12 && c <= limitMs; ++i) {
    const Ms t = x0 + direction * c;
    const double ft = f(t);
    if (ft >= 0) {
      b = t;
      fb = ft;
      bracketed = true;
      break;
    }
    a = t;
    fa = ft;
    c *= 1.6;
  }
  if (!bracketed) {
    // The loop may stop short of the limit, so the limit itself gets a last try. If that is still
    // inside, no contact is reported.
    b = x0 + direction * limitMs;
    fb = f(b);
    if (fb < 0) return std::nullopt;
  }
  std::optional<Ms> estimate;
  int lastSide = 0;
  for (int i = 0; i < 60 && std::fabs(b - a) > 1.0; ++i) {
    // Here fa is negative and fb is not, so the divisor stays positive; b may lie before a when
    // direction is -1. With a = 0, fa = -1, b = 1000 and fb = 3 the estimate is 1000 - 3 * 1000 /
    // 4 = 250.
    const Ms m = std::round(b - fb * (b - a) / (fb - fa));
    const double fm = f(m);
    estimate = m;
    if (fm == 0) break;
    if (fm >= 0) {
      b = m;
      fb = fm;
      // When the same end moves twice running, the other end's value is halved. This pulls the
      // next estimate towards the end that has not moved, which could otherwise stay put and slow
      // the search.
      if (lastSide == 1) fa /= 2;
      lastSide = 1;
    } else {
      a = m;
      fa = fm;
      if (lastSide == -1) fb /= 2;
      lastSide = -1;
    }
  }
  // The midpoint serves when the bracket was already within 1 ms and the loop never ran.
  return toInstant(estimate.value_or((a + b) / 2));
}

// Treats the path as a straight chord across a circle. Radius 5, separation 3 and rate 0.001 give
// 4 / 0.001 = 4000 ms. A separation beyond the radius gives 0, not NaN, and the rate must not be
// zero.
double expectedHalfDuration(double radius, double separation, double rateDegPerMs) {
  return std::sqrt(std::max(0.0, radius * radius - separation * separation)) / rateDegPerMs;
}

// A static inside a function is built on first use, and the language makes that step thread-safe;
// the other two tables work the same way.
LunarEclipseTable& lunarTable() {
  static LunarEclipseTable table;
  return table;
}
LocalSolarEclipseTable& solarTable() {
  static LocalSolarEclipseTable table;
  return table;
}
MoonLatitudeTable& moonLatitudeTable() {
  static MoonLatitudeTable table;
  return table;
}

double moonLatitudeAt(Instant t) {
  if (auto hit = moonLatitudeTable().get(t)) return *hit;
  const double lat = moonPosition(t).latitude;
  moonLatitudeTable().put(t, lat);
  return lat;
}

std::optional<LunarEclipse> computeLunarEclipse(Instant syzygy) {
  // The separation has a sharp V near zero, while its square is smooth there and suits the
  // parabola fit.
  auto sep2 = [](Ms t) {
    const double s = shadowAt(toInstant(t)).separation;
    return s * s;
  };
  // Steps run from an hour down to 5 s, so the peak can shift from the syzygy by at most about 71
  // minutes.
  const Instant peak = toInstant(parabolicMinimum(sep2, static_cast<Ms>(syzygy), {3'600'000, 600'000, 60'000, 5'000}));
  const ShadowGeometry g = shadowAt(peak);
  const double sm = g.moonSemiDiameter;
  // Depth of the Moon in the shadow in Moon diameters. With penumbra 1.25, semi-diameter 0.25 and
  // separation 1.25 it is 0.25 / 0.5 = 0.5. Zero or less means the disc misses the penumbra.
  const double penumbralMagnitude = (g.penumbra + sm - g.separation) / (2 * sm);
  if (!(penumbralMagnitude > 0)) return std::nullopt;
  LunarEclipse e;
  e.peak = peak;
  e.penumbralMagnitude = penumbralMagnitude;
  // Goes negative when the Moon misses the umbra and is stored that way. At 1 or more the whole
  // disc is inside.
  e.umbralMagnitude = (g.umbra + sm - g.separation) / (2 * sm);
  e.kind = e.umbralMagnitude >= 1 ? "total" : e.umbralMagnitude > 0 ? "partial" : "penumbral";

  // The radius is worked out anew at each probed time, because distances change during the
  // eclipse; the value at the peak just sets the first probe.
  auto contacts = [&](auto radiusOf, double radiusAtPeak) {
    auto f = [&](Ms t) {
      const ShadowGeometry s = shadowAt(toInstant(t));
      return s.separation - radiusOf(s);
    };
    const double expected = expectedHalfDuration(radiusAtPeak, g.separation, kMoonShadowSpeedDegPerMs);
    return std::pair{findContact(f, static_cast<Ms>(peak), -1, expected, kLunarHalfDurationLimitMs),
                     findContact(f, static_cast<Ms>(peak), +1, expected, kLunarHalfDurationLimitMs)};
  };
  auto [pb, pe] = contacts([](const ShadowGeometry& s) { return s.penumbra + s.moonSemiDiameter; }, g.penumbra + sm);
  // Both penumbral contacts are required, since getUpcomingLunarEclipse dereferences them without
  // a check. The umbral contacts further down may stay empty.
  if (!pb || !pe) return std::nullopt;
  e.penumbralBegin = pb;
  e.penumbralEnd = pe;
  if (e.kind != "penumbral") {
    auto [ub, ue] = contacts([](const ShadowGeometry& s) { return s.umbra + s.moonSemiDiameter; }, g.umbra + sm);
    e.partialBegin = ub;
    e.partialEnd = ue;
  }
  if (e.kind == "total") {
    // Totality starts and ends with the Moon just inside the umbra, hence the difference of radii
    // where the outer contacts use the sum.
    auto [tb, te] = contacts([](const ShadowGeometry& s) { return s.umbra - s.moonSemiDiameter; }, g.umbra - sm);
    e.totalBegin = tb;
    e.totalEnd = te;
  }
  e.umbralObscuration = discOverlap(g.separation, sm, g.umbra);
  return e;
}

// A separation below the difference of radii means one disc lies within the other, and the larger
// one decides the kind. Discs that do not touch also give "partial", so overlap is for the caller
// to check.
std::string solarKind(const SolarGeometry& g) {
  const double diff = std::fabs(g.moonSemiDiameter - g.sunSemiDiameter);
  if (g.separation < diff) return g.moonSemiDiameter >= g.sunSemiDiameter ? "total" : "annular";
  return "partial";
}

std::optional<LocalSolarEclipse> computeLocalSolarEclipse(Instant syzygy, const GeoLocation& loc) {
  auto sep2 = [&](Ms t) {
    const double s = solarAt(toInstant(t), loc).separation;
    return s * s;
  };
  // Parallax can shift the local peak well away from the syzygy. Thirteen samples, every 30
  // minutes from 3 hours before to 3 hours after, pick a start close enough for the parabolic
  // steps.
  Ms best = static_cast<Ms>(syzygy) - 10'800'000;
  double bestValue = sep2(best);
  for (int i = 1; i <= 12; ++i) {
    const Ms t = static_cast<Ms>(syzygy) - 10'800'000 + i * 1'800'000.0;
    const double v = sep2(t);
    if (v < bestValue) {
      bestValue = v;
      best = t;
    }
  }
  const Instant peak = toInstant(parabolicMinimum(sep2, best, {1'800'000, 300'000, 60'000, 5'000}));
  const SolarGeometry g = solarAt(peak, loc);
  const double ss = g.sunSemiDiameter, sm = g.moonSemiDiameter;
  if (!(g.separation < ss + sm)) return std::nullopt;
  LocalSolarEclipse e;
  e.peak = peak;
  // Measured in Sun diameters: radii of 0.25 each and a separation of 0.125 give 0.375 / 0.5 =
  // 0.75.
  e.magnitude = (ss + sm - g.separation) / (2 * ss);
  e.kind = solarKind(g);
  // Average drift over the ten minutes after the peak, used just for the first probe. The floor
  // prevents a division by zero when the separation does not change.
  const double rate = std::max(1e-12, std::fabs(solarAt(peak + 600'000, loc).separation - g.separation) / 600'000);

  auto contacts = [&](auto radiusOf, double radiusAtPeak) {
    auto f = [&](Ms t) {
      const SolarGeometry s = solarAt(toInstant(t), loc);
      return s.separation - radiusOf(s);
    };
    const double expected = expectedHalfDuration(radiusAtPeak, g.separation, rate);
    return std::pair{findContact(f, static_cast<Ms>(peak), -1, expected, kSolarHalfDurationLimitMs),
                     findContact(f, static_cast<Ms>(peak), +1, expected, kSolarHalfDurationLimitMs)};
  };
  auto [b, en] = contacts([](const SolarGeometry& s) { return s.sunSemiDiameter + s.moonSemiDiameter; }, ss + sm);
  // The partial contacts are needed below for the altitudes at both ends; the central ones may
  // stay empty.
  if (!b || !en) return std::nullopt;
  e.partialBegin = *b;
  e.partialEnd = *en;
  if (e.kind != "partial") {
    auto [cb, ce] = contacts([](const SolarGeometry& s) { return std::fabs(s.moonSemiDiameter - s.sunSemiDiameter); },
                             std::fabs(sm - ss));
    e.centralBegin = cb;
    e.centralEnd = ce;
  }
  e.obscuration = discOverlap(g.separation, ss, sm);
  e.peakAltitude = g.sunAltitude;
  e.peakAzimuth = g.sunAzimuth;
  e.beginAltitude = solarAt(e.partialBegin, loc).sunAltitude;
  e.endAltitude = solarAt(e.partialEnd, loc).sunAltitude;
  return e;
}

// Walks the syzygies of one kind (target 0 or 180) from `start` to `end`, screening by the
// Moon's latitude; `accept` returns true to stop.
template <class F>
void forEachCandidate(double target, Instant start, double endMs, F&& accept) {
  // As a double first: a window of NaN or 1e300 days must not reach an integer conversion.
  const double syzygies = std::ceil((endMs - static_cast<double>(start)) / kSyzygySpacingMs) + 2;
  // Written as a negation so that NaN also ends the walk here.
  if (!(syzygies > 0)) return;
  const auto count = static_cast<int64_t>(std::min(syzygies, 4e6));  // 8.64e15 ms of syzygies
  Instant cursor = start;
  for (int64_t i = 0; i < count; ++i) {
    auto syzygy = findElongation(target, cursor, 45);
    if (!syzygy || static_cast<double>(*syzygy) > endMs) return;
    // The latitude test comes first because accept runs the far costlier eclipse computation.
    if (std::fabs(moonLatitudeAt(*syzygy)) < kEclipseSeasonLatitudeDeg && accept(*syzygy)) return;
    cursor = *syzygy + kAfterSyzygyMs;
  }
}

// The Sun's horizon crossing between `below` (Sun down) and `above` (Sun up), to 1 s.
Instant horizonCrossing(Instant below, Instant above, const GeoLocation& loc) {
  // Bisection in which lo keeps the Sun down and hi keeps it up, in either order of time, hence
  // fabs. It returns hi, so the Sun is up at the result. A bracket of one hour takes 12 halvings.
  Ms lo = static_cast<Ms>(below), hi = static_cast<Ms>(above);
  while (std::fabs(hi - lo) > 1000) {
    const Ms mid = std::round((lo + hi) / 2);
    if (solarAt(toInstant(mid), loc).sunAltitude > 0)
      hi = mid;
    else
      lo = mid;
  }
  return toInstant(hi);
}

// The placeholders in templ must match the ones eclipseDescription replaces; an unmatched one
// would stay in the text.
struct EclipseTexts {
  const char* templ;
  const char* kindSolar;
  const char* kindLunar;
  const char* partial;
  const char* total;
  const char* annular;
  const char* penumbral;
  const char* visible;
  const char* notVisible;
};

constexpr EclipseTexts kEnglish{"{subtype} {kind} eclipse: {percent}% obscuration, {visibility}.",
                                "solar",
                                "lunar",
                                "Partial",
                                "Total",
                                "Annular",
                                "Penumbral",
                                "visible from location",
                                "not visible from location"};
constexpr EclipseTexts kHindi{"{subtype} {kind}: {percent}% ग्रस्त, {visibility}।",
                              "सूर्य ग्रहण",
                              "चंद्र ग्रहण",
                              "आंशिक",
                              "पूर्ण",
                              "वलयाकार",
                              "उपच्छाया",
                              "इस स्थान से दृश्य",
                              "इस स्थान से अदृश्य"};

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // Continues after the inserted text, so a replacement containing `from` is not expanded again.
  // `from` must not be empty, or the loop would match at each position without end.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

void checkRange(Instant start, Instant end) {
  if (start > end) throw RangeError("start (" + toIsoString(start) + ") must be ≤ end (" + toIsoString(end) + ")");
}

}  // namespace

// Mixes the same four fields that equality compares, so equal keys hash alike.
std::size_t LocalSolarKeyHash::operator()(const LocalSolarKey& k) const {
  std::size_t h = std::hash<int64_t>{}(k.syzygy);
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.latitudeBits));
  h = memoHashCombine(h, std::hash<uint64_t>{}(k.longitudeBits));
  return memoHashCombine(h, std::hash<uint64_t>{}(k.elevationBits));
}

void clearEclipseMemo() {
  lunarTable().clear();
  solarTable().clear();
  moonLatitudeTable().clear();
}

// Share of the disc of radius a covered by the disc of radius b, with centres d apart. The order
// matters: callers pass the eclipsed body first.
double discOverlap(double d, double a, double b) {
  if (a <= 0 || d >= a + b) return 0.0;
  // One disc lies inside the other: a = 2 and b = 1 give 0.25, and b = 3 is capped at 1. Past this
  // line d is above zero, so the divisions below are defined.
  if (d <= std::fabs(a - b)) return std::min(1.0, (b * b) / (a * a));
  const double c1 = std::clamp((d * d + a * a - b * b) / (2 * d * a), -1.0, 1.0);
  const double c2 = std::clamp((d * d + b * b - a * a) / (2 * d * b), -1.0, 1.0);
  // The lens is two circular sectors minus the kite between centres and crossing points, whose
  // area is half the root of k. With a = b = d = 1 that is 2.094 - 0.866 = 1.228, or 0.391 of the
  // disc. The clamps absorb rounding outside the range of acos.
  const double k = (-d + a + b) * (d + a - b) * (d - a + b) * (d + a + b);
  const double area = a * a * std::acos(c1) + b * b * std::acos(c2) - 0.5 * std::sqrt(std::max(0.0, k));
  return std::min(1.0, area / (std::numbers::pi * a * a));
}

std::optional<LunarEclipse> lunarEclipseAt(Instant syzygy) {
  // The hit wraps a second optional, so a remembered "no eclipse" also returns here without new
  // work.
  if (auto hit = lunarTable().get(syzygy)) return *hit;
  auto e = computeLunarEclipse(syzygy);
  lunarTable().put(syzygy, e);
  return e;
}

std::optional<LocalSolarEclipse> localSolarEclipseAt(Instant syzygy, const GeoLocation& location) {
  // A place without elevation shares its key with one at elevation 0.
  const LocalSolarKey key{syzygy, std::bit_cast<uint64_t>(location.latitude),
                          std::bit_cast<uint64_t>(location.longitude),
                          std::bit_cast<uint64_t>(location.elevation.value_or(0.0))};
  if (auto hit = solarTable().get(key)) return *hit;
  auto e = computeLocalSolarEclipse(syzygy, location);
  solarTable().put(key, e);
  return e;
}

std::string eclipseDescription(std::string_view kind, std::string_view subtype, double obscuration, bool visible,
                               std::string_view language) {
  // Unmatched input falls back quietly: languages other than "hi" give English, unknown subtypes
  // read as partial, and kinds other than "solar" as lunar.
  const EclipseTexts& t = language == "hi" ? kHindi : kEnglish;
  const char* sub = subtype == "total"       ? t.total
                    : subtype == "annular"   ? t.annular
                    : subtype == "penumbral" ? t.penumbral
                                             : t.partial;
  std::string s = t.templ;
  replaceAll(s, "{subtype}", sub);
  replaceAll(s, "{kind}", kind == "solar" ? t.kindSolar : t.kindLunar);
  replaceAll(s, "{percent}", runtime::numberToString(runtime::mathRound(100 * obscuration)));
  replaceAll(s, "{visibility}", visible ? t.visible : t.notVisible);
  return s;
}

std::optional<EclipseEvent> getUpcomingLunarEclipse(Instant start, const std::optional<GeoLocation>& location,
                                                    double days, std::string_view language) {
  validateDate(start, DateMode::Any);
  if (location) validateLocation(*location);
  const double latestStart = static_cast<double>(start) + days * kDayMs;
  std::optional<EclipseEvent> found;
  bool stop = false;
  // The walk runs a day beyond the window because an eclipse begins before its full Moon; one
  // starting just before latestStart may have its syzygy after it.
  forEachCandidate(180, start, static_cast<double>(start) + (days + 1) * kDayMs, [&](Instant syzygy) {
    auto e = lunarEclipseAt(syzygy);
    // Skips an eclipse that has ended, while one still under way at start is accepted if its
    // syzygy is yet to come.
    if (!e || *e->penumbralEnd <= start) return false;
    if (static_cast<double>(*e->penumbralBegin) > latestStart) return stop = true;
    EclipseEvent ev;
    ev.kind = "lunar";
    ev.subtype = e->kind;
    ev.start = *e->penumbralBegin;
    ev.peak = e->peak;
    ev.end = *e->penumbralEnd;
    // Judged at the peak alone, and false when no location is given.
    ev.visibleFromLocation = location && bodyAltitude(e->peak, *location, Body::Moon) > 0;
    ev.obscuration = e->umbralObscuration;
    ev.magnitude = e->umbralMagnitude;
    // A penumbral eclipse has no partial contacts and therefore gets no sutak times.
    if (e->partialBegin && e->partialEnd) {
      ev.sutakStart = *e->partialBegin - kLunarSutakLeadMs;
      ev.sutakEnd = *e->partialEnd;
    }
    ev.description = eclipseDescription("lunar", ev.subtype, ev.obscuration, ev.visibleFromLocation, language);
    found = std::move(ev);
    return true;
  });
  return found;
}

std::optional<EclipseEvent> getUpcomingSolarEclipse(Instant start, const GeoLocation& location, double days,
                                                    std::string_view language) {
  validateDate(start, DateMode::Any);
  validateLocation(location);
  const double latestStart = static_cast<double>(start) + days * kDayMs;
  std::optional<EclipseEvent> found;
  forEachCandidate(0, start, static_cast<double>(start) + (days + 1) * kDayMs, [&](Instant syzygy) {
    auto e = localSolarEclipseAt(syzygy, location);
    if (!e) return false;
    const bool upAtBegin = e->beginAltitude > 0, upAtEnd = e->endAltitude > 0;
    // Counts an eclipse for this place when the Sun is up at first or last contact; otherwise the
    // walk goes on to the next new Moon.
    if (!upAtBegin && !upAtEnd) return false;
    if (e->partialEnd <= start) return false;
    if (static_cast<double>(e->partialBegin) > latestStart) return true;
    EclipseEvent ev;
    ev.kind = "solar";
    ev.start = e->partialBegin;
    ev.peak = e->peak;
    ev.end = e->partialEnd;
    ev.visibleFromLocation = e->peakAltitude > 0;
    ev.obscuration = e->obscuration;
    ev.magnitude = e->magnitude;
    ev.subtype = e->kind;
    double seenObscuration = e->obscuration;
    if (!ev.visibleFromLocation) {
      // The peak is below the horizon: what is seen is the eclipse at the horizon crossing
      // nearest the peak's geometry.
      std::optional<SolarGeometry> best;
      // horizonCrossing needs the Sun down at its first instant and up at its second. The peak
      // meets the first condition in this branch, and skipping contacts with the Sun down ensures
      // the second. At least one contact qualifies, so best is set afterwards.
      for (auto [up, contact] : {std::pair{upAtBegin, e->partialBegin}, std::pair{upAtEnd, e->partialEnd}}) {
        if (!up) continue;
        const SolarGeometry g = solarAt(horizonCrossing(e->peak, contact, location), location);
        if (!best || g.separation < best->separation) best = g;
      }
      // Subtype and description follow the phase seen at the horizon, while ev.obscuration and
      // ev.magnitude keep the values at the peak.
      ev.subtype = solarKind(*best);
      seenObscuration = discOverlap(best->separation, best->sunSemiDiameter, best->moonSemiDiameter);
    }
    ev.sutakStart = e->partialBegin - kSolarSutakLeadMs;
    ev.sutakEnd = e->partialEnd;
    ev.description = eclipseDescription("solar", ev.subtype, seenObscuration, true, language);
    found = std::move(ev);
    return true;
  });
  return found;
}

std::vector<EclipseEvent> getUpcomingEclipses(Instant start, const GeoLocation& location, double count) {
  validateDate(start, DateMode::Supported);
  validateLocation(location);
  // The count arrives as a double, so NaN, infinity and fractions are refused here along with zero
  // and negatives.
  if (!(std::isfinite(count) && count > 0 && count == std::floor(count)))
    throw RangeError("count must be a positive integer, got " + runtime::numberToString(count));
  // Each event costs a pair of searches; a bound keeps a mistyped count from running for hours.
  if (count > 1000) throw RangeError("count must be at most 1000, got " + runtime::numberToString(count));
  // In days: 1098 for counts up to 3, then 366 for each event asked for.
  const double window = 366.0 * std::max(3.0, count);
  std::vector<EclipseEvent> out;
  Instant cursor = start;
  while (static_cast<double>(out.size()) < count) {
    auto solar = getUpcomingSolarEclipse(cursor, location, window);
    auto lunar = getUpcomingLunarEclipse(cursor, location, window);
    // The list can therefore end up shorter than count.
    if (!solar && !lunar) break;
    // The earlier peak wins and a tie goes to the lunar event. The other is dropped and searched
    // for again next round, where the memo tables can spare much of the work.
    EclipseEvent next = (lunar && (!solar || lunar->peak <= solar->peak)) ? std::move(*lunar) : std::move(*solar);
    cursor = next.end + 1000;
    out.push_back(std::move(next));
  }
  return out;
}

std::vector<EclipseEvent> computeEclipsesInRange(Instant start, Instant end, const GeoLocation& location,
                                                 std::string_view language) {
  validateDate(start, DateMode::Supported);
  validateDate(end, DateMode::Supported);
  validateLocation(location);
  checkRange(start, end);
  const double days = static_cast<double>(end - start) / kDayMs;
  // Upper bound on the loop in listKind: 365 days allow 19 + 50 = 69 queries.
  const auto maxQueries = static_cast<int64_t>(std::ceil(days / 20)) + 50;
  const double window = std::ceil(days) + 1;
  // The peak decides membership, with both ends included; an eclipse may begin or end outside the
  // range.
  auto inRange = [&](const EclipseEvent& e) { return e.peak >= start && e.peak <= end; };

  auto listKind = [&](auto query) {
    std::vector<EclipseEvent> list;
    Instant cursor = start;
    for (int64_t q = 0; q < maxQueries; ++q) {
      auto e = query(cursor, window);
      if (!e) break;
      if (e->peak > end) break;  // later queries only find later eclipses
      cursor = e->end + 1000;
      if (inRange(*e)) list.push_back(std::move(*e));
    }
    // An eclipse already under way at `start` is not found from `start` itself.
    if (auto early = query(start - kDayMs, 2); early && inRange(*early)) {
      // Peaks less than a day apart count as the same eclipse, which prevents a double entry.
      const bool listed = std::any_of(list.begin(), list.end(),
                                      [&](const EclipseEvent& e) { return std::llabs(e.peak - early->peak) < kDayMs; });
      // Goes to the front because it precedes what the main loop found; the merge below needs both
      // lists ordered by peak.
      if (!listed) list.insert(list.begin(), std::move(*early));
    }
    return list;
  };
  auto solar = listKind([&](Instant from, double d) { return getUpcomingSolarEclipse(from, location, d, language); });
  auto lunar = listKind([&](Instant from, double d) { return getUpcomingLunarEclipse(from, location, d, language); });
  std::vector<EclipseEvent> out;
  out.reserve(solar.size() + lunar.size());
  // For equal peaks std::merge takes the solar event first.
  std::merge(std::make_move_iterator(solar.begin()), std::make_move_iterator(solar.end()),
             std::make_move_iterator(lunar.begin()), std::make_move_iterator(lunar.end()), std::back_inserter(out),
             [](const EclipseEvent& a, const EclipseEvent& b) { return a.peak < b.peak; });
  return out;
}

std::vector<EclipseEvent> computeEclipsesForYear(double year, const GeoLocation& location,
                                                 const YearTableOptions& options) {
  const InstantSpan span = yearTableSpan(year, options.timezone);
  return computeEclipsesInRange(span.start, span.end, location);
}

std::optional<EclipseEvent> getEclipseDuringDay(Instant sunrise, Instant nextSunrise, const GeoLocation& location,
                                                std::string_view language, const LongitudeFunctions* longitudes) {
  validateDate(sunrise, DateMode::Any);
  validateDate(nextSunrise, DateMode::Any);
  validateLocation(location);
  // A new or full Moon can fall just outside the day while the eclipse's peak lies within it,
  // hence 12 extra hours on either side.
  const Instant windowStart = sunrise - 12 * kHourMs;
  const Instant windowEnd = nextSunrise + 12 * kHourMs;
  auto crossed = [&](double target, Instant a, Instant b) {
    auto off = [&](Instant t) {
      double r = std::fmod(elongationAt(t, longitudes) - target, 360.0);
      return r < 0 ? r + 360.0 : r;
    };
    const double fa = off(a), fb = off(b);
    // The offset from the target climbs to 360 and wraps, so a smaller value at b means the target
    // was passed. For target 180, elongations 175 and 188 give offsets 355 and 8. This holds just
    // for spans shorter than one lunar cycle.
    return fb < fa || fa == 0;
  };
  const double searchDays = std::ceil(static_cast<double>(nextSunrise - sunrise) / kDayMs) + 1;
  auto searchFrom = [&](double target) {
    // The searches walk forward and would miss a syzygy before sunrise, so in that case they start
    // at windowStart.
    return crossed(target, windowStart, sunrise + kMinuteMs) ? windowStart : sunrise;
  };
  // Half-open, so an eclipse at the moment of sunrise belongs to the day that starts then.
  auto belongs = [&](Instant t) { return t >= sunrise && t < nextSunrise; };

  if (crossed(0, windowStart, windowEnd)) {
    auto e = getUpcomingSolarEclipse(searchFrom(0), location, searchDays, language);
    if (!e) return std::nullopt;
    // When the peak is below the horizon, a contact with the Sun up decides the day, the first one
    // being preferred.
    const Instant reference = e->visibleFromLocation ? e->peak : isSunUp(e->start, location) ? e->start : e->end;
    return belongs(reference) ? e : std::nullopt;
  }
  if (crossed(180, windowStart, windowEnd)) {
    auto e = getUpcomingLunarEclipse(searchFrom(180), location, searchDays, language);
    if (e && belongs(e->peak)) return e;
  }
  return std::nullopt;
}

bool isEclipseVisibleAnyPhase(const EclipseEvent& event, const GeoLocation& location) {
  const Body body = event.kind == "solar" ? Body::Sun : Body::Moon;
  const double span = static_cast<double>(event.end - event.start);
  // Takes 13 evenly spaced samples including both ends, so a three-hour eclipse is checked every
  // 15 minutes. One sample above the horizon is enough.
  for (int i = 0; i <= 12; ++i) {
    const Instant t = event.start + static_cast<Instant>(std::llround(span * i / 12.0));
    if (bodyAltitude(t, location, body) > 0) return true;
  }
  return false;
}

}  // namespace kirav::engine
