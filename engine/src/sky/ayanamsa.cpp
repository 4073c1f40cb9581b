/*
 * Converts tropical longitudes to sidereal ones and divides the result into signs and nakshatras.
 * getAyanamsa yields the angle to subtract, by one of two routes: chitrapaksha is carried from an
 * epoch value with precession and nutation, and the other types share one polynomial plus a fixed
 * offset. The longitude getters subtract that angle and pass the difference through
 * normalizeDegrees, which the sign and nakshatra functions also apply to their input. An unknown
 * type raises a PanchangError.
 */
#include "kirav/engine/ayanamsa.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

struct AyanamsaOffset {
  std::string_view type;
  double offsetDeg;
};

// Offsets are degrees added to the lahiri value, which is why lahiri itself holds 0.
constexpr AyanamsaOffset kOffsets[] = {
    {"lahiri", 0.0},          {"raman", -1.45301},         {"krishnamurti", -0.079605},
    {"true-chitra", -0.0006}, {"thirukanitham", 0.018456},
};
constexpr std::string_view kChitrapaksha = "chitrapaksha";

constexpr std::size_t kMaxTypeInMessage = 100;  // an outside text is echoed, but bounded

[[noreturn]] void unknownType(std::string_view type) {
  throw PanchangError(PanchangErrorCode::InvalidAyanamsa,
                      "Unknown ayanamsa type: " + std::string(type.substr(0, kMaxTypeInMessage)));
}

// Doubles as the validity check, since a type that is not in the table ends in a throw.
double offsetOf(std::string_view type) {
  for (const auto& o : kOffsets)
    if (o.type == type) return o.offsetDeg;
  unknownType(type);
}

// Chitrapaksha, Indian Astronomical Ephemeris: 23 deg 15' 00.658" (true) at 1956-03-21 0h TT.
constexpr double kChitrapakshaEpochArcsec = 23 * 3600.0 + 15 * 60.0 + 0.658;
constexpr double kChitrapakshaEpochDaysTT = -15991.5;  // JD 2435553.5 - 2451545.0

// General precession in longitude from J2000, arcseconds at TT centuries T: IAU 1976 (Lieske et
// al. 1977), the ephemeris's own at the epoch, and IAU 2006 (Capitaine et al. 2003).
double precession1976Arcsec(double T) { return T * (5029.0966 + T * (1.11113 - T * 0.000006)); }
double precession2006Arcsec(double T) {
  return T * (5028.796195 + T * (1.1054348 + T * (0.00007964 + T * (-0.000023857 + T * -0.0000000383))));
}

// The mean value at J2000, arcseconds: the epoch value less its nutation, carried forward.
double chitrapakshaMeanAtJ2000Arcsec() {
  // Computed on first use and then kept. T0 is negative, so subtracting its precession raises the
  // value, by about 2,202 arcseconds.
  static const double value = [] {
    const double T0 = kChitrapakshaEpochDaysTT / 36525.0;
    return kChitrapakshaEpochArcsec - computeNutation(T0).dpsi - precession1976Arcsec(T0);
  }();
  return value;
}

}  // namespace

// Gives degrees without nutation; getAyanamsa adds that part for the true value.
double meanChitrapakshaAyanamsa(double T) {
  return (chitrapakshaMeanAtJ2000Arcsec() + precession2006Arcsec(T)) / 3600.0;
}

// Maps any finite angle into 0 up to but not including 360; -30 becomes 330.
double normalizeDegrees(double degrees) {
  double r = std::fmod(degrees, kFullTurnDeg);
  if (r < 0) r += kFullTurnDeg;
  // A tiny negative remainder plus 360 can round to 360 itself, which would break the range.
  return r >= kFullTurnDeg ? 0.0 : r;
}

void checkAyanamsaType(std::string_view type) {
  // chitrapaksha has no row in the offset table and would be rejected there.
  if (type != kChitrapaksha) (void)offsetOf(type);
}

double getAyanamsa(Instant t, std::string_view type) {
  validateDate(t, DateMode::Any);
  if (type == kChitrapaksha) {
    const double T = julianCenturiesTT(t);
    return meanChitrapakshaAyanamsa(T) + computeNutation(T).dpsi / 3600.0;
  }
  const double offset = offsetOf(type);
  // This polynomial takes centuries in UT, unlike the chitrapaksha branch, which takes TT.
  const double T = julianCenturiesUT(t);
  // The bracket is in arcseconds, the rest in degrees. At T = 0, raman gives 23.863801 - 1.45301 =
  // 22.410791.
  return 23.863801 + offset + (5029.0966 * T + 1.112 * T * T - 0.000006 * T * T * T) / 3600.0;
}

double getSiderealSunLongitude(Instant t, std::string_view type) {
  // Asking for the ayanamsa first means a bad date or type throws before the sun's position is
  // computed.
  const double ayanamsa = getAyanamsa(t, type);
  return normalizeDegrees(sunApparentLongitude(t) - ayanamsa);
}

double getSiderealMoonLongitude(Instant t, std::string_view type) {
  const double ayanamsa = getAyanamsa(t, type);
  return normalizeDegrees(moonApparentLongitude(t) - ayanamsa);
}

GrahaLongitudes siderealGrahaLongitudes(Instant t, std::string_view type, NodeMode nodeMode) {
  // One ayanamsa serves all nine bodies, so their mutual distances stay those of the tropical
  // positions.
  const double ayanamsa = getAyanamsa(t, type);
  GrahaLongitudes g;
  g.Sun = normalizeDegrees(sunApparentLongitude(t) - ayanamsa);
  g.Moon = normalizeDegrees(moonApparentLongitude(t) - ayanamsa);
  g.Mars = normalizeDegrees(planetLongitude(Planet::Mars, t) - ayanamsa);
  g.Mercury = normalizeDegrees(planetLongitude(Planet::Mercury, t) - ayanamsa);
  g.Jupiter = normalizeDegrees(planetLongitude(Planet::Jupiter, t) - ayanamsa);
  g.Venus = normalizeDegrees(planetLongitude(Planet::Venus, t) - ayanamsa);
  g.Saturn = normalizeDegrees(planetLongitude(Planet::Saturn, t) - ayanamsa);
  const double node = nodeMode == NodeMode::True         ? trueLunarNode(t)
                      : nodeMode == NodeMode::Osculating ? osculatingLunarNode(t)
                                                         : meanLunarNode(t);
  g.Rahu = normalizeDegrees(node - ayanamsa);
  // Ketu is placed opposite Rahu: a sidereal node at 200 puts Ketu at 20.
  g.Ketu = normalizeDegrees(node + 180.0 - ayanamsa);
  return g;
}

// The position in NODE_TYPES is cast to the enum, so the array must keep the order of the enum's
// values. nodeModeName relies on the same match.
std::optional<NodeMode> nodeModeFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(NODE_TYPES); ++i)
    if (NODE_TYPES[i] == name) return static_cast<NodeMode>(i);
  return std::nullopt;
}

std::string_view nodeModeName(NodeMode mode) { return NODE_TYPES[static_cast<int>(mode)]; }

int rashiIndex(double longitude) {
  // Each sign spans 30 degrees: 45 gives 1, and -10 is first turned into 350 and gives 11.
  const int i = static_cast<int>(std::floor(normalizeDegrees(longitude) / 30.0));
  return std::clamp(i, 0, 11);
}

double degreeInRashi(double longitude) {
  const double l = normalizeDegrees(longitude);
  // A longitude of 100 lies in sign 3, so the result is 10.
  return l - 30.0 * rashiIndex(l);
}

NakshatraInfo nakshatraInfo(double longitude, std::string_view language) {
  const double l = normalizeDegrees(longitude);
  NakshatraInfo info;
  // Count padas from 0 Aries (l * 3 / 10 is exact at every sign boundary), so a point on a
  // boundary such as 30 degrees lands in the pada that begins there (Krittika 2), never
  // in the one that ends there, and the pada always agrees with the sign.
  const int padaIndex = std::clamp(static_cast<int>(std::floor(l * 3.0 / 10.0)), 0, 107);
  // Four padas make one nakshatra. At 30 degrees padaIndex is 9, giving index 2 and pada 2.
  info.index = padaIndex / 4;
  info.pada = padaIndex % 4 + 1;
  // The pada comes from l * 3 / 10 and the start from NAKSHATRA_SPAN, so rounding could leave a
  // tiny negative distance at a boundary.
  const double into = std::max(l - info.index * NAKSHATRA_SPAN, 0.0);
  info.degreesInNakshatra = runtime::mathRound(into * 10000.0) / 10000.0;
  // Rounds to two decimals, so a point just before the end of a nakshatra can show 100.
  info.completionPercentage = runtime::mathRound(100.0 * into / NAKSHATRA_SPAN * 100.0) / 100.0;
  const auto& names = localeTable(language).nakshatraNames;
  // A list shorter than the index yields an empty name instead of a read past its end.
  info.name = static_cast<std::size_t>(info.index) < names.size() ? names[info.index] : std::string();
  return info;
}

}  // namespace kirav::engine
