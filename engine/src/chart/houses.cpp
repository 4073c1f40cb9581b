/*
 * Computes the twelve house cusps of a chart under the whole-sign, equal or Placidus system, and
 * finds the house holding a longitude. computeBhava checks its inputs, obtains a LagnaFrame and
 * passes it to houseTableOf, which picks the system. Placidus cusps are solved by iteration in
 * tropical longitude and shifted by the ayanamsa afterwards, while the other systems start from
 * the sidereal ascendant.
 */
#include "kirav/engine/houses.hpp"

#include <cmath>
#include <numbers>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSettledRad = 0.0000001 * kDegToRad;
constexpr std::size_t kMaxEchoedChars = 100;

// Brings an angle into [-pi, pi). std::fmod keeps the sign of its argument, hence the correction
// for negatives. An input of 1.5 pi becomes -0.5 pi, the shorter way round.
double wrapPi(double y) {
  double r = std::fmod(y + kPi, 2 * kPi);
  if (r < 0) r += 2 * kPi;
  return r - kPi;
}

HouseCusp cuspOf(int house, double longitude, const LocaleTable& names) {
  HouseCusp c;
  c.house = house;
  // Callers pass sums and differences that may leave one turn, so the longitude is normalized
  // before the sign index is used on the name table.
  c.cuspLongitude = normalizeDegrees(longitude);
  c.rashi.index = rashiIndex(c.cuspLongitude);
  c.rashi.name = names.masaNames[c.rashi.index];
  c.degreeInRashi = degreeInRashi(c.cuspLongitude);
  return c;
}

}  // namespace

void checkHouseSystem(std::string_view system) {
  for (auto s : HOUSE_SYSTEMS)
    if (s == system) return;
  throw PanchangError(PanchangErrorCode::InvalidInput, "unknown house system \"" +
                                                           std::string(system.substr(0, kMaxEchoedChars)) +
                                                           "\"; expected one of whole-sign, equal, placidus-kp");
}

// Solves for the longitude whose right ascension lies at a fixed fraction of its own semi-arc from
// the meridian. The semi-arc depends on the unknown longitude, so each round recomputes it and
// moves lambda by the remaining error.
double placidusCusp(int k, double startDeg, double ramcDeg, double obliquityDeg, double latitudeDeg) {
  const double e = obliquityDeg * kDegToRad, phi = latitudeDeg * kDegToRad, ramc = ramcDeg * kDegToRad;
  const double tanPhi = std::tan(phi);
  // Below 1, no point of the ecliptic is circumpolar at this latitude and the iteration gets 200
  // rounds. Otherwise a round may hit the circumpolar error, and the limit is 60.
  const int limit = std::abs(tanPhi * std::tan(e)) < 1 ? 200 : 60;
  const double sinE = std::sin(e), cosE = std::cos(e);
  double lambda = startDeg * kDegToRad;
  for (int round = 0; round < limit; ++round) {
    const double alpha = std::atan2(std::sin(lambda) * cosE, std::cos(lambda));
    const double delta = std::asin(std::sin(lambda) * sinE);
    const double m = -tanPhi * std::tan(delta);
    // m is the cosine of the semi-arc, so outside (-1, 1) the point does not both rise and set.
    // Written as a negation, the test also catches NaN.
    if (!(m > -1 && m < 1))
      throw PanchangError(PanchangErrorCode::Circumpolar,
                          "Placidus cusp " + std::to_string(k) + " undefined at latitude " +
                              runtime::toFixed(latitudeDeg, 2) + "° (circumpolar). Use 'whole-sign' or 'equal'.");
    const double f = std::acos(m);  // diurnal semi-arc
    const double p = kPi - f;       // nocturnal semi-arc
    double target = 0;
    // At the equator f and p are both 90 degrees, so the targets for 11, 12, 2 and 3 lie 30, 60,
    // 120 and 150 degrees past ramc.
    switch (k) {
      case 11:
        target = ramc + f / 3;
        break;
      case 12:
        target = ramc + 2 * f / 3;
        break;
      case 2:
        target = ramc + f + p / 3;
        break;
      case 3:
        target = ramc + f + 2 * p / 3;
        break;
      default:
        throw RangeError("placidus cusp must be 11, 12, 2 or 3, got " + std::to_string(k));
    }
    // alpha comes from atan2 while target can exceed a full turn, so their raw difference may be
    // off by 360 degrees. Wrapping it prevents a needless lap.
    const double y = wrapPi(target - alpha);
    lambda += y;
    if (std::abs(y) < kSettledRad) return normalizeDegrees(lambda / kDegToRad);
  }
  throw PanchangError(PanchangErrorCode::PlacidusDiverged, "Placidus cusp " + std::to_string(k) + " did not converge");
}

std::array<double, 12> placidusCuspsTropical(double ramcDeg, double obliquityDeg, double latitudeDeg) {
  const double asc = tropicalAscendant(ramcDeg, obliquityDeg, latitudeDeg);
  const double mc = tropicalMidheaven(ramcDeg, obliquityDeg);
  // Only four cusps need solving, each started from an evenly spaced guess. The rest are the two
  // angles and opposite points, and the returned array runs from house 1 to house 12.
  const double c11 = placidusCusp(11, mc + 30, ramcDeg, obliquityDeg, latitudeDeg);
  const double c12 = placidusCusp(12, mc + 60, ramcDeg, obliquityDeg, latitudeDeg);
  const double c2 = placidusCusp(2, asc + 30, ramcDeg, obliquityDeg, latitudeDeg);
  const double c3 = placidusCusp(3, asc + 60, ramcDeg, obliquityDeg, latitudeDeg);
  const auto opp = [](double x) { return normalizeDegrees(x + 180); };
  return {asc, c2, c3, opp(mc), opp(c11), opp(c12), opp(asc), opp(c2), opp(c3), mc, c11, c12};
}

HouseTable houseTableOf(const LagnaFrame& frame, std::string_view system, std::string_view language) {
  checkHouseSystem(system);
  const LocaleTable& names = localeTable(language);
  HouseTable table;
  table.system = std::string(system);
  table.ascendantLongitude = frame.siderealAscendantDeg;
  table.mcLongitude = frame.siderealMidheavenDeg;
  const double a = frame.siderealAscendantDeg;
  if (system == "whole-sign") {
    // Whole-sign houses begin at the start of the ascendant's sign, so an ascendant at 47 gives
    // 30, 60 and so on. Equal houses keep the degree: 47, 77 and onward.
    const double start = 30.0 * std::floor(a / 30.0);
    for (int k = 0; k < 12; ++k) table.houses[k] = cuspOf(k + 1, start + 30.0 * k, names);
  } else if (system == "equal") {
    for (int k = 0; k < 12; ++k) table.houses[k] = cuspOf(k + 1, a + 30.0 * k, names);
  } else {
    // This branch takes whatever is neither of the other two names, so it depends on
    // checkHouseSystem having rejected unknown ones.
    const auto tropical = placidusCuspsTropical(frame.ramcDeg, frame.obliquityDeg, frame.latitudeDeg);
    for (int k = 0; k < 12; ++k) table.houses[k] = cuspOf(k + 1, tropical[k] - frame.ayanamsaDeg, names);
  }
  return table;
}

HouseTable computeBhava(Instant t, const GeoLocation& location, const BhavaOptions& options) {
  validateDate(t);
  validateLocation(location);
  checkAyanamsaType(options.ayanamsa);
  checkHouseSystem(options.houseSystem);
  const LagnaModel model = lagnaModelOf(options.lagnaType);
  return houseTableOf(lagnaFrame(t, location, options.ayanamsa, model), options.houseSystem, options.language);
}

// Each house includes its own cusp and excludes the next. A pair with c > n spans 0 degrees: from
// 350 to 20, both 355 and 5 match. Cusps and longitude must use the same zodiac. If nothing
// matches, as with NaN, the result is 1.
int houseOfLongitude(double longitude, const std::array<double, 12>& cusps) {
  for (int k = 0; k < 12; ++k) {
    const double c = cusps[k], n = cusps[(k + 1) % 12];
    if (c <= n) {
      if (c <= longitude && longitude < n) return k + 1;
    } else if (longitude >= c || longitude < n) {
      return k + 1;
    }
  }
  return 1;
}

std::array<double, 12> cuspLongitudes(const HouseTable& table) {
  std::array<double, 12> out{};
  for (int k = 0; k < 12; ++k) out[k] = table.houses[k].cuspLongitude;
  return out;
}

}  // namespace kirav::engine
