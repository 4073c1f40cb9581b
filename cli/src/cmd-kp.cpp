// kirav kp: Krishnamurti Paddhati sign, star and sub lords of the cusps and grahas, and the
// significators.

#include "birth-args.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/kp.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;
using runtime::toFixed;

// Casts a chart with KP cusps and prints the sign, star and sub lords of its cusps and grahas,
// followed by the significators in both directions. The birth arguments are read as for other
// commands and then adjusted to KP before use. The chart supplies the graha longitudes and the
// significators, while the cusps come from a call of their own with the same settings. Both
// outputs draw on these three results.
std::string lords(const engine::KpPoint& p) { return padTo(p.signLord, 9) + padTo(p.starLord, 9) + p.subLord; }

int runKp(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "lagna"});
  // Not const, because the next two lines replace the ayanamsa and the house system.
  BirthArgs b = readBirthArgs(o);
  // The option is read again so that a missing --ayanamsa means krishnamurti here, whatever
  // default the shared reading put in b.
  b.ayanamsa = o.get("ayanamsa").value_or("krishnamurti");
  // Fixed for this command: --houses is not among the accepted options.
  b.houses = "placidus-kp";
  const engine::RashiChart chart =
      engine::computePrashnaChart(b.birth, b.place, {b.ayanamsa, "en", b.node, b.houses, b.lagna});
  // Ayanamsa, node and lagna have to match those of the chart above, or the cusps and the grahas
  // would be measured on different bases.
  const auto cusps = engine::computeKpCuspalSubLords(b.birth, b.place, {b.ayanamsa, "en", b.node, b.lagna});
  const engine::KpSignificators sig = engine::computeKpSignificators(chart);
  if (o.json()) {
    ordered_json c = ordered_json::array(), p = ordered_json::object();
    for (const auto& x : cusps) c.push_back(engine::toJson(x));
    // Keyed by graha name, while the cusps form an array in house order.
    for (const auto& g : chart.planets) p[g.planet] = engine::toJson(engine::computeKpSubLord(g.longitude));
    printJson(inv.out, {{"cusps", c}, {"planets", p}, {"significators", engine::toJson(sig)}});
    return 0;
  }
  inv.out << "Moment " << describeEntered(b.entered) << "\n\nCusp  longitude  sign     star     sub\n";
  // The arrays count from 0 and the houses from 1, hence h + 1 for the cusp at index h.
  for (int h = 0; h < 12; ++h)
    inv.out << padTo(std::to_string(h + 1), 6) << padTo(toFixed(cusps[h].longitude, 4), 11) << lords(cusps[h]) << "\n";
  inv.out << "\nGraha    longitude  sign     star     sub      signifies houses\n";
  for (int g = 0; g < 9; ++g) {
    const engine::KpPoint k = engine::computeKpSubLord(chart.planets[g].longitude);
    std::string houses;
    // byPlanet holds house numbers that are printed as they are, unlike the indices used for cusps
    // and byHouse.
    for (int h : sig.byPlanet[g]) houses += (houses.empty() ? "" : " ") + std::to_string(h);
    // The width 27 is three lord columns of 9. lords() leaves the last one unpadded, so the
    // padding is added here to align the houses.
    inv.out << padTo(chart.planets[g].planet, 9) << padTo(toFixed(k.longitude, 4), 11) << padTo(lords(k), 27) << houses
            << "\n";
  }
  inv.out << "\nHouse  significators\n";
  for (int h = 0; h < 12; ++h) {
    std::string grahas;
    for (const auto& g : sig.byHouse[h]) grahas += (grahas.empty() ? "" : ", ") + g;
    // A house without significators prints "-", so the row is not left blank.
    inv.out << padTo(std::to_string(h + 1), 7) << (grahas.empty() ? "-" : grahas) << "\n";
  }
  return 0;
}

const Registrar kKp{{"kp", "Krishnamurti Paddhati: sub-lords of cusps and grahas, significators",
                     "Usage: kirav kp --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] [--ayanamsa TYPE]\n"
                     "                [--node mean|true|osculating] [--lagna mean|true] [--json]\n\n"
                     "Casts the chart with Placidus (KP) cusps and the Krishnamurti ayanamsa (unless --ayanamsa\n"
                     "says otherwise) and prints the sign, star and sub lords of the twelve cusps and nine grahas\n"
                     "and the houses each graha signifies, then the grahas signifying each house. The same serves a\n"
                     "horary (Prashna) chart: give the moment of the question as --birth.\n"
                     "--ayanamsa TYPE, --node and --lagna are those of kirav chart (see its --help).\n"
                     "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
                     "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
                     &runKp, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
