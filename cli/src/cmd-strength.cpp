// kirav strength: Shadbala, Bhava bala and the ashtakavarga tables of a birth.

#include "birth-args.hpp"
#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;
using runtime::toFixed;

int runStrength(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"reductions"});
  o.expectOnly(
      {"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "lagna", "houses", "reductions"});
  const BirthArgs b = readBirthArgs(o);
  const engine::ChartBase base = engine::computeChartBase(b.birth, b.place, b.options());
  const engine::RashiChart d1 = engine::assembleRashiChart(base, b.houses);
  const engine::AshtakavargaResult av = engine::computeAshtakavarga(d1, {o.has("reductions")});
  // Shadbala needs a sunrise; at polar latitudes the ashtakavarga still stands.
  std::optional<engine::ShadbalaResult> shadbala;
  std::optional<std::string> unavailable;
  try {
    shadbala = engine::shadbalaOf(base, d1);
  } catch (const engine::PanchangError& e) {
    unavailable = std::string(e.codeText()) + ": " + e.what();
  }
  if (o.json()) {
    ordered_json j;
    j["shadbala"] = shadbala ? engine::toJson(*shadbala) : ordered_json(nullptr);
    j["bhavaBala"] = shadbala ? engine::toJson(engine::bhavaBalaOf(d1, *shadbala)) : ordered_json(nullptr);
    if (unavailable) j["strengthError"] = *unavailable;
    j["ashtakavarga"] = engine::toJson(av);
    printJson(inv.out, j);
    return 0;
  }
  inv.out << "Birth " << describeEntered(b.entered) << "\n\n";
  if (shadbala) {
    inv.out << "Shadbala (points)\n" << padTo("", 9) << "  sthana     dig    kala  chesta  naisar    drik   total\n";
    for (int g = 0; g < 7; ++g) {
      const engine::GrahaStrength& s = (*shadbala)[g];
      std::string line = padTo(std::string(engine::GRAHA_NAMES[g]), 9);
      for (double v : {s.sthana, s.dig, s.kala, s.chesta, s.naisargika, s.drik, s.total}) {
        const std::string n = toFixed(v, 2);
        line += std::string(8 - std::min<std::size_t>(8, n.size()), ' ') + n;
      }
      inv.out << line << "\n";
    }
    const engine::BhavaBalaResult bb = engine::bhavaBalaOf(d1, *shadbala);
    inv.out << "\nBhava bala (total by house)\n";
    for (int h = 0; h < 12; ++h)
      inv.out << "  " << padTo(std::to_string(h + 1), 3) << toFixed(bb.houses[h].total, 2) << "\n";
  } else {
    inv.out << "Shadbala and Bhava bala are unavailable here (" << *unavailable << ")\n";
  }
  const auto table = [&](const char* title, const engine::SignCounts& sarva,
                         const std::array<engine::SignCounts, 7>& rows) {
    const auto emit = [&](std::string line) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      inv.out << line << "\n";
    };
    inv.out << "\n" << title << "\n";
    std::string head = padTo("", 9);
    for (int s = 0; s < 12; ++s) head += padTo(std::string(engine::rashiNames[s]).substr(0, 3), 4);
    emit(head);
    for (int g = 0; g <= 7; ++g) {
      std::string line = padTo(g < 7 ? std::string(engine::GRAHA_NAMES[g]) : "Sarva", 9);
      for (int s = 0; s < 12; ++s) line += padTo(std::to_string(g < 7 ? rows[g][s] : sarva[s]), 4);
      emit(line);
    }
  };
  table("Ashtakavarga (bindus by sign)", av.sarvashtaka, av.bhinnashtaka);
  if (av.reduced) table("After trikona and ekadhipatya reductions", av.reduced->sarvashtaka, av.reduced->bhinnashtaka);
  return 0;
}

const Registrar kStrength{
    {"strength", "Shadbala, Bhava bala and ashtakavarga of a birth",
     "Usage: kirav strength --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] [--ayanamsa TYPE]\n"
     "                      [--node mean|true|osculating] [--lagna mean|true] [--houses SYSTEM]\n"
     "                      [--reductions] [--json]\n\n"
     "Prints the six-fold strength of the seven grahas, the strength of the twelve houses and the\n"
     "ashtakavarga bindu tables (with --reductions also after the trikona and ekadhipatya\n"
     "reductions). Where the Sun does not rise or set on the birth day, the strengths are\n"
     "unavailable and only the ashtakavarga is shown.\n"
     "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
     "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
     &runStrength, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
