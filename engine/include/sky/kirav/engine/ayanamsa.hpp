#pragma once
// Ayanamsa (one linear-precession model with a per-type offset, and the Indian Astronomical
// Ephemeris Lahiri on the IAU 2006 precession), sidereal longitudes of the Sun, the Moon and the
// nine grahas, and the nakshatra of a sidereal longitude.

#include <optional>
#include <string>
#include <string_view>

#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {

inline constexpr std::string_view kDefaultAyanamsa = "lahiri";
// Every accepted type, in the order the tables list them. All but "chitrapaksha" share one
// linear precession on UT with a fixed offset. "chitrapaksha" is Lahiri as the Indian
// Astronomical Ephemeris defines it: IAU 2006 precession on TT, with nutation in longitude
// (a true ayanamsa), about 24" below "lahiri" at J2000.
inline constexpr std::string_view AYANAMSA_TYPES[] = {"lahiri",      "raman",         "krishnamurti",
                                                      "true-chitra", "thirukanitham", "chitrapaksha"};

// Degrees on the UT century axis. An unlisted type raises PanchangError INVALID_AYANAMSA.
double getAyanamsa(Instant t, std::string_view type = kDefaultAyanamsa);
// Throws INVALID_AYANAMSA unless `type` is listed.
void checkAyanamsaType(std::string_view type);

// The mean (nutation-free) Chitrapaksha ayanamsa at TT centuries T, degrees: 23 deg 15' 00.658"
// true at 1956-03-21 0h TT, carried to J2000 on the IAU 1976 precession the ephemeris used then,
// and from J2000 on the IAU 2006 general precession in longitude. "chitrapaksha" adds the
// nutation in longitude at T.
double meanChitrapakshaAyanamsa(double centuriesTT);

// Apparent tropical longitude minus the ayanamsa, degrees [0, 360).
double getSiderealSunLongitude(Instant t, std::string_view type = kDefaultAyanamsa);
double getSiderealMoonLongitude(Instant t, std::string_view type = kDefaultAyanamsa);

// Sidereal longitudes of the nine grahas, degrees [0, 360).
struct GrahaLongitudes {
  double Sun = 0, Moon = 0, Mars = 0, Mercury = 0, Jupiter = 0, Venus = 0, Saturn = 0, Rahu = 0, Ketu = 0;
};

// The lunar node: the mean node, the mean node with its largest periodic term ("true"), or the
// osculating node of the Moon's instantaneous orbit.
enum class NodeMode { Mean, True, Osculating };
// Every accepted node type, in NodeMode order.
inline constexpr std::string_view NODE_TYPES[] = {"mean", "true", "osculating"};
// The mode of a listed name; nullopt for anything else.
std::optional<NodeMode> nodeModeFromName(std::string_view name);
std::string_view nodeModeName(NodeMode mode);

GrahaLongitudes siderealGrahaLongitudes(Instant t, std::string_view type = kDefaultAyanamsa,
                                        NodeMode nodeMode = NodeMode::Mean);

inline constexpr double NAKSHATRA_SPAN = 13.333333333333334;  // 40/3 degrees
inline constexpr double PADA_SPAN = 3.3333333333333335;       // 10/3 degrees

struct NakshatraInfo {
  int index = 0;  // 0 = Ashwini ... 26 = Revati
  std::string name;
  int pada = 1;                     // 1..4
  double degreesInNakshatra = 0;    // rounded to 4 decimals
  double completionPercentage = 0;  // rounded to 2 decimals
  std::optional<Instant> endTime;   // filled by the daily almanac
};

// Nakshatra and pada of a sidereal longitude (normalised first), with the name in `language`
// ("en" or "hi"; anything else reads as "en").
NakshatraInfo nakshatraInfo(double longitude, std::string_view language = "en");

// Rashi (sign) 0 = Mesha ... 11 = Meena, and the degrees into it.
int rashiIndex(double longitude);
double degreeInRashi(double longitude);

// Degrees normalised to [0, 360); a value that rounds to 360 becomes 0.
double normalizeDegrees(double degrees);

}  // namespace kirav::engine
