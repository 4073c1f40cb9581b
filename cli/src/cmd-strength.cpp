// kirav strength: Shadbala, Bhava bala and the ashtakavarga tables of a birth.

#include "birth-args.hpp"
#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/classical-shadbala.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;
using runtime::toFixed;

// The classical strengths as rows of sub-strengths by columns of grahas, in virupas, then the
// totals in rupas against the required minimums.
void printClassical(std::ostream& out, const engine::ClassicalShadbalaResult& r) {
  // Prints one line: the label in 14 columns, then one value for each of the seven grahas in 9
  // columns. The value parameter is generic because each lambda passed below has its own type. The
  // index g also drives the header, which keeps names and numbers in the same column.
  const auto row = [&](const std::string& label, auto value, int digits = 2) {
    std::string line = padTo(label, 14);
    for (int g = 0; g < 7; ++g) {
      const std::string n = toFixed(value(r[g]), digits);
      // The width is capped before the subtraction because it is unsigned. "45.00" has 5
      // characters and gets 4 spaces; a text of 10 gets 9 - 9 = 0, where 9 - 10 would wrap to a
      // huge count.
      line += std::string(9 - std::min<std::size_t>(9, n.size()), ' ') + n;
    }
    out << line << "\n";
  };
  using B = engine::ClassicalGrahaBala;
  // The 14 blank columns stand over the row labels, so the names start where the numbers do.
  out << "Classical Shadbala (virupas)\n" << padTo("", 14);
  for (int g = 0; g < 7; ++g) {
    const std::string name(engine::GRAHA_NAMES[g]);
    out << std::string(9 - std::min<std::size_t>(9, name.size()), ' ') << name;
  }
  out << "\n";
  row("uchcha", [](const B& b) { return b.sthana.uchcha; });
  row("saptavargaja", [](const B& b) { return b.sthana.saptavargaja; });
  row("ojayugma", [](const B& b) { return b.sthana.ojayugma; });
  row("kendradi", [](const B& b) { return b.sthana.kendradi; });
  row("drekkana", [](const B& b) { return b.sthana.drekkana; });
  row("sthana", [](const B& b) { return b.sthana.total; });
  row("dig", [](const B& b) { return b.dig; });
  row("nathonnatha", [](const B& b) { return b.kala.nathonnatha; });
  row("paksha", [](const B& b) { return b.kala.paksha; });
  row("tribhaga", [](const B& b) { return b.kala.tribhaga; });
  row("abda", [](const B& b) { return b.kala.abda; });
  row("masa", [](const B& b) { return b.kala.masa; });
  row("vara", [](const B& b) { return b.kala.vara; });
  row("hora", [](const B& b) { return b.kala.hora; });
  row("ayana", [](const B& b) { return b.kala.ayana; });
  row("yuddha", [](const B& b) { return b.kala.yuddha; });
  row("kala", [](const B& b) { return b.kala.total; });
  row("cheshta", [](const B& b) { return b.cheshta; });
  row("naisargika", [](const B& b) { return b.naisargika; });
  row("drik", [](const B& b) { return b.drik; });
  row("total", [](const B& b) { return b.totalVirupas; });
  // From this row on the values are no longer virupas: two rows in rupas, then a plain ratio.
  row("rupas", [](const B& b) { return b.totalRupas; });
  row("required", [](const B& b) { return b.requiredRupas; });
  row("ratio", [](const B& b) { return b.ratio; });
}

int runStrength(Invocation& inv) {
  const Options o = Options::parse(inv.args, {"reductions", "classical"});
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "lagna", "houses", "reductions",
                "classical"});
  const BirthArgs b = readBirthArgs(o);
  // The base is computed once and used again for the D1 chart and for both strength calculations,
  // so they rest on the same birth, place and options.
  const engine::ChartBase base = engine::computeChartBase(b.birth, b.place, b.options());
  const engine::RashiChart d1 = engine::assembleRashiChart(base, b.houses);
  // This stands before the try block on purpose of order: a PanchangError from the strengths
  // cannot take away a result that is already there.
  const engine::AshtakavargaResult av = engine::computeAshtakavarga(d1, {o.has("reductions")});
  // Shadbala needs a sunrise; at polar latitudes the ashtakavarga still stands.
  std::optional<engine::ShadbalaResult> shadbala;
  std::optional<engine::ClassicalShadbalaResult> classical;
  std::optional<std::string> unavailable;
  // Afterwards either shadbala holds a value or unavailable holds the reason, since a
  // PanchangError is the one failure that does not leave this function. The plain strengths come
  // first, so if only the classical ones throw, shadbala keeps its value and the JSON carries it
  // beside strengthError.
  try {
    shadbala = engine::shadbalaOf(base, d1);
    if (o.has("classical")) classical = engine::classicalShadbalaOf(base, d1);
  } catch (const engine::PanchangError& e) {
    unavailable = std::string(e.codeText()) + ": " + e.what();
  }
  if (o.json()) {
    ordered_json j;
    j["shadbala"] = shadbala ? engine::toJson(*shadbala) : ordered_json(nullptr);
    // The key is left out when --classical was not given, and is null when it was given but the
    // calculation failed. A reader can tell the two cases apart.
    if (o.has("classical")) j["classicalShadbala"] = classical ? engine::toJson(*classical) : ordered_json(nullptr);
    // The house strengths are built from the Shadbala, so without it they are null as well.
    j["bhavaBala"] = shadbala ? engine::toJson(engine::bhavaBalaOf(d1, *shadbala)) : ordered_json(nullptr);
    if (unavailable) j["strengthError"] = *unavailable;
    j["ashtakavarga"] = engine::toJson(av);
    printJson(inv.out, j);
    // Missing strengths still end with status 0, because the ashtakavarga has been printed.
    return 0;
  }
  inv.out << "Birth " << describeEntered(b.entered) << "\n\n";
  if (shadbala) {
    inv.out << "Shadbala (points)\n" << padTo("", 9) << "  sthana     dig    kala  chesta  naisar    drik   total\n";
    for (int g = 0; g < 7; ++g) {
      const engine::GrahaStrength& s = (*shadbala)[g];
      std::string line = padTo(std::string(engine::GRAHA_NAMES[g]), 9);
      // The order of this list has to match the header typed by hand above, where each title fills
      // the same 8 columns as a number.
      for (double v : {s.sthana, s.dig, s.kala, s.chesta, s.naisargika, s.drik, s.total}) {
        const std::string n = toFixed(v, 2);
        line += std::string(8 - std::min<std::size_t>(8, n.size()), ' ') + n;
      }
      inv.out << line << "\n";
    }
    if (classical) {
      inv.out << "\n";
      printClassical(inv.out, *classical);
    }
    const engine::BhavaBalaResult bb = engine::bhavaBalaOf(d1, *shadbala);
    inv.out << "\nBhava bala (total by house)\n";
    // Houses are stored from 0 to 11 and printed as 1 to 12.
    for (int h = 0; h < 12; ++h)
      inv.out << "  " << padTo(std::to_string(h + 1), 3) << toFixed(bb.houses[h].total, 2) << "\n";
  } else {
    // Reading unavailable without a test relies on the catch above: shadbala is empty here only if
    // that catch ran and filled the text.
    inv.out << "Shadbala and Bhava bala are unavailable here (" << *unavailable << ")\n";
  }
  // Lays out one table of twelve signs; it serves both the plain bindus and the reduced ones.
  const auto table = [&](const char* title, const engine::SignCounts& sarva,
                         const std::array<engine::SignCounts, 7>& rows) {
    // Takes the line by value so it can strip the spaces that padTo leaves after the last column.
    const auto emit = [&](std::string line) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      inv.out << line << "\n";
    };
    inv.out << "\n" << title << "\n";
    std::string head = padTo("", 9);
    for (int s = 0; s < 12; ++s) head += padTo(std::string(engine::rashiNames[s]).substr(0, 3), 4);
    emit(head);
    // Runs to 7 inclusive: rows 0 to 6 are the grahas and row 7 is the Sarva line. The tests on g
    // < 7 keep the arrays of seven from being read at index 7.
    for (int g = 0; g <= 7; ++g) {
      std::string line = padTo(g < 7 ? std::string(engine::GRAHA_NAMES[g]) : "Sarva", 9);
      for (int s = 0; s < 12; ++s) line += padTo(std::to_string(g < 7 ? rows[g][s] : sarva[s]), 4);
      emit(line);
    }
  };
  table("Ashtakavarga (bindus by sign)", av.sarvashtaka, av.bhinnashtaka);
  // The second table appears only when the result holds reduced values, which the --reductions
  // flag passed to computeAshtakavarga asks for.
  if (av.reduced) table("After trikona and ekadhipatya reductions", av.reduced->sarvashtaka, av.reduced->bhinnashtaka);
  return 0;
}

const Registrar kStrength{
    {"strength", "Shadbala, Bhava bala and ashtakavarga of a birth",
     "Usage: kirav strength --birth TIME [--tz ZONE] --lat D --lon D [--elevation M] [--ayanamsa TYPE]\n"
     "                      [--node mean|true|osculating] [--lagna mean|true] [--houses SYSTEM]\n"
     "                      [--reductions] [--classical] [--json]\n\n"
     "Prints the six-fold strength of the seven grahas, the strength of the twelve houses and the\n"
     "ashtakavarga bindu tables (with --reductions also after the trikona and ekadhipatya\n"
     "reductions). Where the Sun does not rise or set on the birth day, the strengths are\n"
     "unavailable and only the ashtakavarga is shown.\n"
     "--classical adds the classical Shadbala beside the engine's: every sub-strength of sthana\n"
     "(uchcha, saptavargaja, ojayugma, kendradi, drekkana), dig, kala (nathonnatha, paksha,\n"
     "tribhaga, abda, masa, vara, hora, ayana, yuddha), cheshta, naisargika and drik in virupas,\n"
     "the total in rupas, the required minimum and their ratio (JSON: classicalShadbala).\n"
     "--ayanamsa TYPE, --node and --lagna are those of kirav chart (see its --help).\n"
     "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
     "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
     &runStrength, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
