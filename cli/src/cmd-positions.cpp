// kirav positions: the Sun, the Moon, the five planets and the lunar node at an instant,
// tropical and sidereal.

#include <array>
#include <cmath>
#include <string>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/nutation.hpp"
#include "kirav/engine/planets.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using engine::Instant;
using engine::Planet;
using nlohmann::ordered_json;

// The planets and retrograde arrays in runPositions run parallel to this list, and the text table
// looks up a retrograde flag by the numeric value of the Planet. The order here must therefore
// equal the order of the enumerators, counted from 0; a reordering would put the R mark on the
// wrong planet without any error.
constexpr std::array<Planet, 5> kPlanets{Planet::Mercury, Planet::Venus, Planet::Mars, Planet::Jupiter, Planet::Saturn};

// A missing --node counts as "mean". An unknown name ends in a UsageError that lists the accepted
// names from NODE_TYPES, so the message follows that table by itself; the rejected text is cut to
// 100 bytes.
engine::NodeMode nodeOption(const Options& o) {
  const std::string node = o.get("node").value_or("mean");
  if (auto mode = engine::nodeModeFromName(node)) return *mode;
  std::string listed;
  // Joins the names as prose: nothing before the first, " or " before the last, a comma before the
  // others, so three names read "a, b or c".
  for (std::size_t i = 0; i < std::size(engine::NODE_TYPES); ++i)
    listed += (i == 0                                   ? ""
               : i + 1 == std::size(engine::NODE_TYPES) ? " or "
                                                        : ", ") +
              std::string(engine::NODE_TYPES[i]);
  throw UsageError("Option --node must be " + listed + ", got \"" + node.substr(0, 100) + "\".");
}

// 15°44'12" within the sign, seconds rounded.
std::string degreeMinuteSecond(double degreesInSign) {
  // Rounding happens once, on the whole number of seconds, so carries come out right: 15.99999° is
  // 57599.96 seconds, becomes 57600 and prints as 16°00'00", not as 15°59'60".
  long total = static_cast<long>(runtime::mathRound(degreesInSign * 3600.0));
  // For example, 29.9999° gives 107999.64 seconds, which rounds to 108000 and is held at 107999,
  // printed as 29°59'59".
  if (total >= 30L * 3600) total = 30L * 3600 - 1;  // never print the next sign's 0°
  if (total < 0) total = 0;
  // With 56652 seconds: 56652 / 3600 = 15 degrees, 944 whole minutes leave 44 after the degrees,
  // and 12 seconds remain.
  const long d = total / 3600, m = total / 60 % 60, s = total % 60;
  auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(d) + "°" + two(m) + "'" + two(s) + "\"";
}

// Text already as wide as the column, or wider, comes back unchanged and without a separating
// space, so each width has to exceed the longest entry of its column.
std::string padRight(std::string text, std::size_t width) {
  // Width in code points, so Devanagari or the degree sign do not skew the columns.
  std::size_t points = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped; the two-byte degree
  // sign thus counts as one point.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++points;
  if (points < width) text.append(width - points, ' ');
  return text;
}

// Options are read and checked before the positions are computed, and nothing is written until all
// values exist, so a bad option leaves no partial output. JSON and text are then two renderings of
// the same values.
int runPositions(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"at", "tz", "offset", "ayanamsa", "node"});
  const EnteredInstant at = readInstantWithZone(o, "at");
  const Instant t = engine::validateDate(at.utc);
  const std::string type = o.get("ayanamsa").value_or(std::string(engine::kDefaultAyanamsa));
  const engine::NodeMode nodeMode = nodeOption(o);
  const double ayanamsa = engine::getAyanamsa(t, type);  // rejects an unknown type first

  // Ayanamsa type and node mode enter only this call. The Sun, Moon and planet positions below
  // take the instant alone and are the tropical ones.
  const engine::GrahaLongitudes sidereal = engine::siderealGrahaLongitudes(t, type, nodeMode);
  const engine::SunPosition sun = engine::sunPosition(t);
  const engine::MoonPosition moon = engine::moonPosition(t);
  const engine::Nutation nutation = engine::computeNutation(engine::julianCenturiesTT(t));
  std::array<engine::GeocentricPosition, 5> planets;
  std::array<bool, 5> retrograde{};
  for (std::size_t i = 0; i < kPlanets.size(); ++i) {
    planets[i] = engine::planetGeocentric(kPlanets[i], t);
    retrograde[i] = engine::isRetrograde(kPlanets[i], t);
  }

  // ordered_json keeps keys in the order of insertion, so the order of these assignments is the
  // order of the printed object. Numbers go in unrounded; only the text table shortens them.
  if (o.json()) {
    ordered_json tropical;
    tropical["sun"] = {{"longitude", sun.longitude}, {"latitude", sun.latitude}, {"distance", sun.distance}};
    tropical["moon"] = {{"longitude", moon.longitude}, {"latitude", moon.latitude}, {"distance", moon.distance}};
    for (std::size_t i = 0; i < kPlanets.size(); ++i)
      tropical[std::string(engine::planetKey(kPlanets[i]))] = {{"longitude", planets[i].longitude},
                                                               {"latitude", planets[i].latitude},
                                                               {"distance", planets[i].distance},
                                                               {"retrograde", retrograde[i]}};
    // The three nodes are reported whatever --node says; the option shows only in the sidereal
    // Rahu and Ketu.
    tropical["meanNode"] = engine::meanLunarNode(t);
    tropical["trueNode"] = engine::trueLunarNode(t);
    tropical["osculatingNode"] = engine::osculatingLunarNode(t);
    ordered_json out;
    out["instant"] = t;
    out["deltaT"] = engine::deltaTSeconds(t);
    out["ayanamsa"] = {{"type", type}, {"degrees", ayanamsa}};
    out["nutation"] = {{"dpsi", nutation.dpsi}, {"deps", nutation.deps}};
    // tropical is moved from here and must not be read afterwards.
    out["tropical"] = std::move(tropical);
    out["sidereal"] = {{"Sun", sidereal.Sun},         {"Moon", sidereal.Moon},       {"Mars", sidereal.Mars},
                       {"Mercury", sidereal.Mercury}, {"Jupiter", sidereal.Jupiter}, {"Venus", sidereal.Venus},
                       {"Saturn", sidereal.Saturn},   {"Rahu", sidereal.Rahu},       {"Ketu", sidereal.Ketu}};
    printJson(inv.out, out);
    return 0;
  }

  struct Line {
    const char* graha;
    double longitude;
    bool retrograde;
  };
  // Indexes by enumerator value, which is why the order of kPlanets matters.
  const auto planetRetro = [&](Planet p) { return retrograde[static_cast<std::size_t>(p)]; };
  // The row order is set here and is independent of kPlanets. The Sun and Moon carry a fixed false
  // and the two nodes a fixed true, since no motion is computed for them.
  const Line lines[] = {
      {"Sun", sidereal.Sun, false},
      {"Moon", sidereal.Moon, false},
      {"Mars", sidereal.Mars, planetRetro(Planet::Mars)},
      {"Mercury", sidereal.Mercury, planetRetro(Planet::Mercury)},
      {"Jupiter", sidereal.Jupiter, planetRetro(Planet::Jupiter)},
      {"Venus", sidereal.Venus, planetRetro(Planet::Venus)},
      {"Saturn", sidereal.Saturn, planetRetro(Planet::Saturn)},
      {"Rahu", sidereal.Rahu, true},
      {"Ketu", sidereal.Ketu, true},
  };
  const auto& signs = engine::localeTable("en").masaNames;
  inv.out << "Positions at " << describeEntered(at) << " (delta T " << runtime::toFixed(engine::deltaTSeconds(t), 3)
          << " s)\n";
  inv.out << "Ayanamsa " << type << " " << runtime::toFixed(ayanamsa, 6) << "°, "
          << (nodeMode == engine::NodeMode::True ? "true" : "mean") << " node\n\n";
  // The widths 9, 12, 11, 12 and 19 are repeated in the row loop and must change together; "Pada"
  // and two spaces make up the 6 used there before the R.
  inv.out << padRight("Graha", 9) << padRight("Sidereal", 12) << padRight("Sign", 11) << padRight("In sign", 12)
          << padRight("Nakshatra", 19) << "Pada  Motion\n";
  // Sign, degree in the sign, nakshatra and pada are all derived from the one sidereal longitude:
  // 45.5° lies 15.5° into the second sign and shows as 15°30'00".
  for (const Line& l : lines) {
    const engine::NakshatraInfo n = engine::nakshatraInfo(l.longitude);
    // The pada is padded only when an R follows, so rows without one end in no trailing spaces.
    inv.out << padRight(l.graha, 9) << padRight(runtime::toFixed(l.longitude, 4) + "°", 12)
            << padRight(signs[engine::rashiIndex(l.longitude)], 11)
            << padRight(degreeMinuteSecond(engine::degreeInRashi(l.longitude)), 12) << padRight(n.name, 19)
            << (l.retrograde ? padRight(std::to_string(n.pada), 6) + "R" : std::to_string(n.pada)) << "\n";
  }
  return 0;
}

// Ties the command name, summary and help to runPositions. The text states the default node by
// hand, so a change of the fallback in nodeOption needs a change here too.
const Registrar kPositions{
    {"positions", "Sun, Moon, planets and node at an instant, tropical and sidereal",
     "Usage: kirav positions --at TIME [--tz ZONE] [--ayanamsa TYPE] [--node mean|true|osculating] [--json]\n\n"
     "Prints the nine grahas at the instant --at (see Times below):\n"
     "sign, degree within the sign, nakshatra and pada of each sidereal longitude, and\n"
     "R for a retrograde graha (Rahu and Ketu always). TYPE is lahiri (default), raman,\n"
     "krishnamurti, true-chitra, thirukanitham or chitrapaksha (Lahiri as the Indian\n"
     "Astronomical Ephemeris defines it: IAU precession on TT plus the nutation in longitude,\n"
     "about 24\" below lahiri at J2000); --node chooses the mean (default) lunar node, the\n"
     "true node (the mean node with its largest periodic term) or the osculating node of the\n"
     "Moon's instantaneous orbit for Rahu and Ketu.\n\n"
     "--json prints instant (ms), deltaT (s), ayanamsa {type, degrees}, nutation {dpsi,\n"
     "deps} (arcseconds), tropical apparent positions (degrees; distance in AU, km for the\n"
     "Moon) with retrograde flags and the three nodes, and the sidereal longitudes.\n",
     &runPositions, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
