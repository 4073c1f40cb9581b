#pragma once
// The ascendant (lagna) and midheaven of an instant and place, the time-based special lagnas
// (Hora, Ghati, Bhava) counted from the preceding sunrise, and the Sripati lagna with its
// Porphyry-style cusps.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/engine/ascendant.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

struct RashiRef {
  int index = 0;  // 0 = Mesha
  std::string name;
  bool operator==(const RashiRef&) const = default;
};

struct LagnaNakshatra {
  int index = 0;  // 0 = Ashwini
  std::string name;
};

struct LagnaPoint {
  double siderealLongitude = 0;  // degrees [0, 360)
  RashiRef rashi;
  double degreeInRashi = 0;
  LagnaNakshatra nakshatra;
  int pada = 1;                                 // 1..4
  std::optional<std::array<double, 12>> cusps;  // Sripati cusps, only when asked for
};

// What the lagna, the houses and the KP cusps are computed on: "mean" (the default), the mean
// obliquity of lagnaObliquity on UT; "true", the IAU 2006 mean obliquity on TT plus the
// nutation in obliquity. Both take the apparent sidereal time.
enum class LagnaModel { Mean, True };
inline constexpr std::string_view LAGNA_TYPES[] = {"mean", "true"};
inline constexpr std::string_view kDefaultLagnaType = "mean";
// INVALID_INPUT "unknown lagna type \"{name}\"; expected one of mean, true" unless listed.
LagnaModel lagnaModelOf(std::string_view lagnaType);

// The obliquity of `model` at the instant, degrees.
double lagnaObliquityAt(Instant t, LagnaModel model);

// Tropical midheaven (degrees [0, 360)) from the right ascension of the meridian and the
// obliquity; the ascendant is in the events layer (ascendant.hpp).
double tropicalMidheaven(double ramcDeg, double obliquityDeg);

// What the lagna and the houses are computed from at one instant and place.
struct LagnaFrame {
  double ramcDeg = 0;       // apparent Greenwich sidereal time + east longitude
  double obliquityDeg = 0;  // lagnaObliquityAt
  double latitudeDeg = 0;
  double ayanamsaDeg = 0;
  double tropicalAscendantDeg = 0;
  double tropicalMidheavenDeg = 0;
  double siderealAscendantDeg = 0;
  double siderealMidheavenDeg = 0;
};
// No validation: callers check the instant and the location first.
LagnaFrame lagnaFrame(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                      LagnaModel model = LagnaModel::Mean);

// A sidereal longitude as a LagnaPoint with sign and nakshatra names in `language`.
LagnaPoint lagnaPointOf(double siderealLongitude, std::string_view language = "en");

// Validates the instant (1900..2100), the location and the lagna type.
LagnaPoint computeLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                        std::string_view language = "en", std::string_view lagnaType = kDefaultLagnaType);

// The latest sunrise at or before `t`, searched back at most 30 hours; NO_SUNRISE when the
// Sun does not rise in that window (polar day or night).
Instant findPrecedingSunrise(Instant t, const GeoLocation& location);

// Sidereal Sun at the preceding sunrise plus 30 degrees per hour (Hora), per 24-minute ghati
// (Ghati) or per two hours (Bhava) elapsed since it.
LagnaPoint computeHoraLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                            std::string_view language = "en");
LagnaPoint computeGhatiLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                             std::string_view language = "en");
LagnaPoint computeBhavaLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                             std::string_view language = "en");

// Trisection of the four quadrants between ascendant, IC, descendant and MC (sidereal).
std::array<double, 12> sripatiCusps(double ascendantDeg, double midheavenDeg);

struct SripatiOptions {
  bool includeCusps = false;
  std::string_view lagnaType = kDefaultLagnaType;
};
LagnaPoint computeSripatiLagna(Instant t, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                               std::string_view language = "en", SripatiOptions options = {});

}  // namespace kirav::engine
