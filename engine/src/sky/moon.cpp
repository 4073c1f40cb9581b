#include "kirav/engine/moon.hpp"

#include <cmath>

#include "../tables/series-tables.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/sun.hpp"
#include "series.hpp"

namespace kirav::engine {
namespace {

namespace tb = tables;

constexpr double kArcsecToRad = 3.141592653589793 / 648000.0;
constexpr double kLightKmPerDay = 25902068371.2;  // 299,792.458 km/s

// Mean mean longitude W1 of ELP2000-82B fitted to DE200/LE200, radians.
double meanLongitudeW1(double T) {
  return 3.8103444305883 + T * (8399.684731773914 + T * (-2.8547284e-5 + T * (3.20170955e-8 + T * -1.53637456e-10)));
}

// Apparent: full longitude, reduced latitude, no distance. Direction: full longitude and latitude,
// no distance. Full and ReducedDistance: full longitude and latitude with either distance series.
// Node: the direction with the node's own, longer latitude series.
enum class Series { Apparent, Direction, Full, ReducedDistance, Node };

struct Spherical {
  double lambda, beta, r;  // radians, radians, km (1 when unused)
};

// The lunar series in columns for the vector loop, built once.
struct LunarColumns {
  series::PolynomialColumns lonMain{tb::kElpLonMain, tb::kElpLonMainTerms};
  series::PoissonColumns lonPert{tb::kElpLonPert, tb::kElpLonPertTerms};
  series::PolynomialColumns latMain{tb::kElpLatMain, tb::kElpLatMainTerms};
  series::PoissonColumns latPert{tb::kElpLatPert, tb::kElpLatPertTerms};
  series::PolynomialColumns latMainReduced{tb::kElpLatMainReduced, tb::kElpLatMainReducedTerms};
  series::PoissonColumns latPertReduced{tb::kElpLatPertReduced, tb::kElpLatPertReducedTerms};
  series::PolynomialColumns latMainNode{tb::kElpLatMainNode, tb::kElpLatMainNodeTerms};
  series::PoissonColumns latPertNode{tb::kElpLatPertNode, tb::kElpLatPertNodeTerms};
};

const LunarColumns& lunarColumns() {
  static const LunarColumns columns;
  return columns;
}

Spherical lunarTheory(double T, Series which) {
  using namespace series;
  const LunarColumns& c = lunarColumns();
  const double lon = meanLongitudeW1(T) + (polynomialArgument(c.lonMain, T) + poisson(c.lonPert, T)) * kArcsecToRad;
  if (which == Series::Apparent) {
    const double lat = (polynomialArgument(c.latMainReduced, T) + poisson(c.latPertReduced, T)) * kArcsecToRad;
    return {lon, lat, 1.0};
  }
  if (which == Series::Node)
    return {lon, (polynomialArgument(c.latMainNode, T) + poisson(c.latPertNode, T)) * kArcsecToRad, 1.0};
  const double lat = (polynomialArgument(c.latMain, T) + poisson(c.latPert, T)) * kArcsecToRad;
  if (which == Series::Direction) return {lon, lat, 1.0};
  const double r = which == Series::Full
                       ? polynomialArgument(tb::kElpDistMain, tb::kElpDistMainTerms, T) +
                             poisson(tb::kElpDistPert, tb::kElpDistPertTerms, T)
                       : polynomialArgument(tb::kElpDistMainReduced, tb::kElpDistMainReducedTerms, T) +
                             poisson(tb::kElpDistPertReduced, tb::kElpDistPertReducedTerms, T);
  return {lon, lat, r};
}

// TT days from J2000 at a fractional millisecond instant; equals daysSinceJ2000TT on whole ms.
double ttDays(double ms) {
  return (ms - static_cast<double>(kJ2000Ms)) / kDayMs +
         deltaTSeconds(static_cast<Instant>(std::llround(ms))) / kSecondsPerDay;
}

MoonPosition moonAt(double ms, Series which) {
  const double d = ttDays(ms);
  const double T = d / 36525.0;
  // Light time from the short distance series, then the theory at the retarded time.
  const double rho = series::polynomialArgument(tb::kElpDistLightTime, tb::kElpDistLightTimeTerms, T);
  const double Tr = (d - rho / kLightKmPerDay) / 36525.0;
  const Spherical s = lunarTheory(Tr, which);
  const Vec3 v = toEclipticOfDate(s.lambda, s.beta, s.r, Tr);
  const double lon = std::atan2(v.y, v.x) * kRadToDeg + computeNutation(T).dpsi / 3600.0;
  MoonPosition p;
  p.longitude = normalizeDegrees(lon);
  p.latitude = std::asin(v.z / s.r) * kRadToDeg;
  p.distance = s.r;
  return p;
}

// Unit vector to the Moon of the lunar theory at TT centuries Tm, in the mean ecliptic and
// equinox of date at Tframe.
Vec3 directionAt(double Tm, double Tframe) {
  const Spherical s = lunarTheory(Tm, Series::Node);
  return toEclipticOfDate(s.lambda, s.beta, 1.0, Tframe);
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

double osculatingLunarNodeAt(double ms, double stepDays) {
  const double d = ttDays(ms);
  const double T = d / 36525.0;
  const double h = stepDays / 36525.0;
  const Vec3 r = directionAt(T, T);
  const Vec3 ahead = directionAt(T + h, T), behind = directionAt(T - h, T);
  // The orbit's pole is r x v; only the direction of v matters, so the chord stands in for it.
  const Vec3 pole = cross(r, {ahead.x - behind.x, ahead.y - behind.y, ahead.z - behind.z});
  // The ascending node lies along z x pole.
  return normalizeDegrees(std::atan2(pole.x, -pole.y) * kRadToDeg + computeNutation(T).dpsi / 3600.0);
}

double osculatingLunarNode(Instant t) { return osculatingLunarNodeAt(static_cast<double>(t), kNodeStepDays); }

double moonApparentLongitudeAt(double ms) { return moonAt(ms, Series::Apparent).longitude; }

double moonApparentLongitude(Instant t) { return moonApparentLongitudeAt(static_cast<double>(t)); }

MoonPosition moonPosition(Instant t) { return moonAt(static_cast<double>(t), Series::Full); }

MoonPosition moonPositionReduced(Instant t) { return moonAt(static_cast<double>(t), Series::ReducedDistance); }

double lunarElongation(Instant t) { return normalizeDegrees(moonApparentLongitude(t) - sunApparentLongitude(t)); }

}  // namespace kirav::engine
