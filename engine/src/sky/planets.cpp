#include "kirav/engine/planets.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../tables/series-tables.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/nutation.hpp"
#include "position-memo.hpp"
#include "series.hpp"

namespace kirav::engine {
namespace {

namespace tb = tables;

constexpr double kAuKm = 149597870.7;
constexpr double kLightKmPerDay = 25902068371.2;
constexpr double kFk5CorrectionArcsec = -0.09033;

struct BodySeries {
  const double* l;
  int lTerms;
  const double* b;
  int bTerms;
  const double* r;
  int rTerms;
};

struct Body {
  BodySeries full;
  BodySeries light;  // terms of |A| >= 1e-5, enough for the light-time passes
};

constexpr BodySeries kEarth{tb::kVsopEarthL,      tb::kVsopEarthLTerms, tb::kVsopEarthB,
                            tb::kVsopEarthBTerms, tb::kVsopEarthR,      tb::kVsopEarthRTerms};
// clang-format off
#define KIRAV_SERIES(name, set)                                                             \
  BodySeries{tb::kVsop##name##L##set, tb::kVsop##name##L##set##Terms,                       \
             tb::kVsop##name##B##set, tb::kVsop##name##B##set##Terms,                       \
             tb::kVsop##name##R##set, tb::kVsop##name##R##set##Terms}
#define KIRAV_BODY(name) Body{KIRAV_SERIES(name, ), KIRAV_SERIES(name, Light)}
constexpr std::array<Body, 5> kBodies{
    {KIRAV_BODY(Mercury), KIRAV_BODY(Venus), KIRAV_BODY(Mars), KIRAV_BODY(Jupiter), KIRAV_BODY(Saturn)}};
#undef KIRAV_BODY
#undef KIRAV_SERIES
// clang-format on
constexpr std::array<std::string_view, 5> kKeys{"mercury", "venus", "mars", "jupiter", "saturn"};

// A body's three series in columns for the vector loop, built once.
struct BodyColumns {
  series::VsopColumns l, b, r;
  explicit BodyColumns(const BodySeries& s) : l(s.l, s.lTerms), b(s.b, s.bTerms), r(s.r, s.rTerms) {}
};

struct PreparedBodies {
  std::vector<BodyColumns> full, light;
  BodyColumns earth{kEarth};
  PreparedBodies() {
    for (const Body& body : kBodies) {
      full.emplace_back(body.full);
      light.emplace_back(body.light);
    }
  }
};

const PreparedBodies& prepared() {
  static const PreparedBodies bodies;
  return bodies;
}

// Heliocentric rectangular coordinates, mean ecliptic and equinox of date, AU.
Vec3 heliocentric(const BodyColumns& s, double d) {
  const series::VsopPowers powers(d / 365250.0);
  const double L = series::vsop(s.l, powers);
  const double B = series::vsop(s.b, powers);
  const double R = series::vsop(s.r, powers);
  const double cb = std::cos(B);
  return {R * cb * std::cos(L), R * cb * std::sin(L), R * std::sin(B)};
}

// The Earth at the instant and at each planet's retarded time (the direct path).
thread_local RingMemo<double, Vec3, 4> earthRing;

Vec3 earthAt(double d) {
  if (const Vec3* hit = earthRing.get(d)) return *hit;
  const Vec3 e = heliocentric(prepared().earth, d);
  earthRing.put(d, e);
  return e;
}

// The Earth over the light times of one instant: the series at d, d - h and d - 2h, and the
// quadratic through them for any retarded time in between. Light time from Saturn stays under
// 0.07 days; over that span the cubic term the quadratic leaves out moves the Earth by under
// 1e-10 AU, so the planets the five retarded times serve stay within 1e-5" of the direct path.
constexpr double kEarthSpanStepDays = 0.035;

struct EarthSpan {
  Vec3 at[3];  // the Earth at d, d - h, d - 2h
};
thread_local RingMemo<double, EarthSpan, 4> earthSpanRing;

const EarthSpan& earthSpan(double d) {
  if (const EarthSpan* hit = earthSpanRing.get(d)) return *hit;
  EarthSpan s;
  for (int i = 0; i < 3; ++i) s.at[i] = heliocentric(prepared().earth, d - i * kEarthSpanStepDays);
  earthSpanRing.put(d, s);
  return *earthSpanRing.get(d);
}

// Lagrange's quadratic through the span's nodes at u = lag / h (0, 1, 2).
Vec3 earthFromSpan(const EarthSpan& s, double lagDays) {
  const double u = lagDays / kEarthSpanStepDays;
  const double w0 = (u - 1) * (u - 2) / 2, w1 = -u * (u - 2), w2 = u * (u - 1) / 2;
  const Vec3 *a = &s.at[0], *b = &s.at[1], *c = &s.at[2];
  return {w0 * a->x + w1 * b->x + w2 * c->x, w0 * a->y + w1 * b->y + w2 * c->y, w0 * a->z + w1 * b->z + w2 * c->z};
}

struct MemoKey {
  int body;
  Instant t;
  bool operator==(const MemoKey&) const = default;
};
struct MemoKeyHash {
  std::size_t operator()(const MemoKey& k) const noexcept {
    // Instants of one chart differ in their low bits: mix them all into the slot index.
    uint64_t h = static_cast<uint64_t>(k.t) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(k.body);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
thread_local FixedMemo<MemoKey, GeocentricPosition, 256, MemoKeyHash> geocentricMemo;

double distance(const Vec3& a, const Vec3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

enum class EarthPath { Direct, Span };

GeocentricPosition computeGeocentric(Planet body, Instant t, EarthPath path) {
  const BodyColumns& full = prepared().full[static_cast<int>(body)];
  const BodyColumns& light = prepared().light[static_cast<int>(body)];
  const double d = daysSinceJ2000TT(t);
  const EarthSpan* span = path == EarthPath::Span ? &earthSpan(d) : nullptr;
  const Vec3 e = span ? span->at[0] : earthAt(d);
  double lightDays = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    const Vec3 p = heliocentric(light, d - lightDays);
    lightDays = distance(p, e) * kAuKm / kLightKmPerDay;
  }
  // Both at the retarded time: annual aberration folds into the light-time step.
  const Vec3 er = span ? earthFromSpan(*span, lightDays) : earthAt(d - lightDays);
  const Vec3 pr = heliocentric(full, d - lightDays);
  const double dx = pr.x - er.x, dy = pr.y - er.y, dz = pr.z - er.z;
  GeocentricPosition g;
  g.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  g.longitude = normalizeDegrees(std::atan2(dy, dx) * kRadToDeg +
                                 (computeNutation(d / 36525.0).dpsi + kFk5CorrectionArcsec) / 3600.0);
  g.latitude = std::asin(dz / g.distance) * kRadToDeg;
  return g;
}

Planet requirePlanet(std::string_view key) {
  if (auto p = planetFromKey(key)) return *p;
  throw RangeError("Unknown planet: " + std::string(key));
}

}  // namespace

std::optional<Planet> planetFromKey(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return static_cast<Planet>(i);
  return std::nullopt;
}

std::string_view planetKey(Planet body) { return kKeys[static_cast<int>(body)]; }

GeocentricPosition planetGeocentric(Planet body, Instant t) {
  const MemoKey key{static_cast<int>(body), t};
  if (const GeocentricPosition* hit = geocentricMemo.get(key)) return *hit;
  return geocentricMemo.put(key, computeGeocentric(body, t, EarthPath::Span));
}

GeocentricPosition planetGeocentricDirect(Planet body, Instant t) {
  return computeGeocentric(body, t, EarthPath::Direct);
}

double planetLongitude(Planet body, Instant t) { return planetGeocentric(body, t).longitude; }

GeocentricPosition planetGeocentric(std::string_view body, Instant t) {
  return planetGeocentric(requirePlanet(body), t);
}

double planetLongitude(std::string_view body, Instant t) { return planetLongitude(requirePlanet(body), t); }

double meanLunarNode(Instant t) {
  const double T = julianCenturiesUT(t);
  return normalizeDegrees(125.0445479 - 1934.1362891 * T + 0.0020754 * T * T + T * T * T / 467441.0 -
                          T * T * T * T / 60616000.0);
}

double trueLunarNode(Instant t) {
  const double T = julianCenturiesUT(t);
  const double D =
      297.8501921 + 445267.1114034 * T - 0.0018819 * T * T + T * T * T / 545868.0 - T * T * T * T / 113065000.0;
  const double F =
      93.272095 + 483202.0175233 * T - 0.0036539 * T * T - T * T * T / 3526000.0 + T * T * T * T / 863310000.0;
  return normalizeDegrees(meanLunarNode(t) - 1.4979 * std::sin(2.0 * (D - F) * kDegToRad));
}

bool isRetrograde(Planet body, Instant t) {
  const double before = planetLongitude(body, t - kHourMs);
  const double after = planetLongitude(body, t + kHourMs);
  double delta = std::fmod(after - before, 360.0);
  if (delta > 180.0) delta -= 360.0;
  if (delta <= -180.0) delta += 360.0;
  return delta < 0.0;
}

bool isRetrograde(std::string_view body, Instant t) { return isRetrograde(requirePlanet(body), t); }

}  // namespace kirav::engine
