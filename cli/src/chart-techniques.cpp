/*
 * Turns the --show option into a set of flags, then adds the chosen chart techniques to a chart,
 * either as JSON keys or as text tables. The option is read first, and the resulting flags decide
 * which engine computations run, so a technique that was not asked for costs nothing. Both outputs
 * call the engine with the same options, and a change to one needs the same change in the other.
 * Karakas, arudhas and argala are computed from the rashi chart, upagrahas from the chart base, so
 * both arguments must describe the same birth.
 */
#include "chart-techniques.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "birth-args.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/engine/upagrahas.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;

// A name added here passes the check in readChartTechniques but shows nothing until a flag is set
// for it there.
constexpr std::string_view kShowChoices[] = {"karakas", "arudhas", "argala", "upagrahas", "all"};

// The upagrahas count from the sunrise and sunset of the birth day; where the Sun neither
// rises nor sets they have no value, and the rest of the chart still prints.
std::optional<engine::Upagrahas> upagrahasOf(const engine::ChartBase& base) {
  try {
    return engine::computeUpagrahas(base.birthDate, base.location, {base.ayanamsaType, "en"});
  } catch (const engine::PanchangError& e) {
    // Only these two codes mean "no value"; any other engine error goes on to the caller
    // unchanged.
    if (e.code() == engine::PanchangErrorCode::NoSunrise || e.code() == engine::PanchangErrorCode::NoSunset)
      return std::nullopt;
    throw;
  }
}

std::string names(const std::vector<engine::ChartPlanet>& planets) {
  std::string s;
  for (const auto& p : planets) s += (s.empty() ? "" : ", ") + p.planet;
  return s.empty() ? "-" : s;
}

// The degree counts within the sign: longitude 45.5 gives the second sign's name and 15.50.
std::string degreeText(double longitude) {
  return padTo(std::string(engine::rashiNames[engine::rashiIndex(longitude)]), 11) +
         runtime::toFixed(engine::degreeInRashi(longitude), 2);
}

}  // namespace

// Without --show every flag stays off and any varga is accepted.
ChartTechniques readChartTechniques(const Options& o, const std::string& varga) {
  ChartTechniques shown;
  const auto list = o.get("show");
  if (!list) return shown;
  if (varga != "D1") throw UsageError("Option --show reads the natal chart; leave out --varga " + varga + ".");
  std::size_t start = 0;
  // The bound is <= so that an empty last piece is still checked: "karakas," yields "karakas" and
  // then "", which is not a listed choice. For "karakas,all" the pieces start at 0 and 8, and
  // start then becomes 12, past the size of 11. Repeated names do no harm, since flags are only
  // ever turned on.
  while (start <= list->size()) {
    const std::size_t comma = std::min(list->find(',', start), list->size());
    const std::string name = list->substr(start, comma - start);
    if (name == "karakas" || name == "all") shown.karakas = true;
    if (name == "arudhas" || name == "all") shown.arudhas = true;
    if (name == "argala" || name == "all") shown.argala = true;
    if (name == "upagrahas" || name == "all") shown.upagrahas = true;
    bool listed = false;
    for (auto c : kShowChoices) listed |= c == name;
    if (!listed) refuseChoice("show", name, kShowChoices, "technique");
    start = comma + 1;
  }
  return shown;
}

void addChartTechniquesJson(ordered_json& chart, const ChartTechniques& shown, const engine::RashiChart& d1,
                            const engine::ChartBase& base) {
  if (shown.karakas)
    chart["karakas"] = {{"seven", engine::toJson(engine::computeJaiminiKarakas(d1, {"7"}))},
                        {"eight", engine::toJson(engine::computeJaiminiKarakas(d1, {"8-jaimini"}))}};
  if (shown.arudhas) chart["arudhas"] = engine::toJson(engine::computeArudhas(d1));
  if (shown.argala) chart["argala"] = engine::toJson(engine::computeArgala(d1, {.includeTrikonargala = true}));
  if (shown.upagrahas) {
    const auto u = upagrahasOf(base);
    // A null tells a reader that upagrahas were asked for but have no value that day; a missing
    // key means they were not asked for.
    chart["upagrahas"] = u ? engine::toJson(*u) : ordered_json(nullptr);
  }
}

void printChartTechniques(std::ostream& out, const ChartTechniques& shown, const engine::RashiChart& d1,
                          const engine::ChartBase& base) {
  if (shown.karakas) {
    const auto seven = engine::computeJaiminiKarakas(d1, {"7"});
    const auto eight = engine::computeJaiminiKarakas(d1, {"8-jaimini"});
    out << "\nChara karakas    seven      eight\n";
    for (std::size_t i = 0; i < eight.size(); ++i) {
      // The eight-karaka list sets the rows, and the seven-karaka planet is matched by name, not
      // position; a role absent from that scheme keeps the dash.
      std::string seventh = "-";
      for (const auto& [name, planet] : seven)
        if (name == eight[i].first) seventh = planet;
      out << padTo(eight[i].first, 17) << padTo(seventh, 11) << eight[i].second << "\n";
    }
  }
  if (shown.arudhas) {
    out << "\nArudha padas\n";
    for (const auto& a : engine::computeArudhas(d1))
      out << "  "
          << padTo(a.bhava == 1    ? "A1 (lagna)"
                   : a.bhava == 12 ? "A12 (upapada)"
                                   : "A" + std::to_string(a.bhava),
                   15)
          << padTo(a.arudhaRashiName, 11) << "lord " << a.arudhaLord << "\n";
  }
  if (shown.argala) {
    out << "\nArgala (2nd, 4th, 11th; 5th, 9th) and their obstructions (12th, 10th, 3rd; 9th, 5th)\n";
    for (const auto& a : engine::computeArgala(d1, {.includeTrikonargala = true})) {
      out << "  Bhava " << padTo(std::to_string(a.bhava), 3) << "argala " << names(a.argala) << "; virodhargala "
          << names(a.virodhargala);
      if (a.trikona) out << "; trikona " << names(a.trikona->sources) << "; virodhaka " << names(a.trikona->virodhakas);
      out << "\n";
    }
  }
  if (shown.upagrahas) {
    out << "\nUpagrahas\n";
    const auto u = upagrahasOf(base);
    if (!u) {
      out << "  none: the Sun does not both rise and set here on the birth day\n";
    } else {
      // These pointers reach into u, which must outlive the loop below.
      const std::pair<const char*, const engine::UpagrahaPoint*> points[] = {
          {"Gulika", &u->gulika},       {"Mandi", &u->mandi},         {"Dhuma", &u->dhuma},
          {"Vyatipata", &u->vyatipata}, {"Parivesha", &u->parivesha}, {"Indrachapa", &u->indrachapa},
          {"Upaketu", &u->upaketu}};
      // padTo counts code points, so the multi-byte degree sign takes one column: 11 for the name,
      // up to 5 for the digits and 1 for the sign make 17 of the 19.
      for (const auto& [name, p] : points)
        out << "  " << padTo(name, 12) << padTo(degreeText(p->longitude) + "°", 19) << "house " << p->house << "\n";
    }
  }
}

}  // namespace kirav::cli
