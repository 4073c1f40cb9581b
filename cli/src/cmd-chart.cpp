// kirav chart: the natal rashi chart (or one divisional chart) as a South Indian diagram
// beside a table of the grahas, or as the chart record in JSON.

#include <array>
#include <string>
#include <vector>

#include "command.hpp"
#include "instant-args.hpp"
#include "kirav/engine/chart-json.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locations.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/chart-diagram.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using engine::ChartPlanet;

// Computes a natal chart or one divisional chart and shows it as JSON, or as a diagram with a
// table of placements. runChart builds one chart base, derives the D1 chart from it and then any
// divisional chart; the JSON form ends there. For text, the placements become Rows for grahaTable,
// while the diagram is drawn from the same chart through its own view model. Columns are measured
// in code points, by counting the bytes that do not continue a UTF-8 character, because the degree
// sign takes two bytes.
std::size_t codePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Text already at or over the width comes back unchanged and pushes the later columns right. A
// degree such as 15°44'12" is 9 code points but 10 bytes, and gets 2 spaces at width 11.
std::string padRight(std::string text, std::size_t width) {
  const std::size_t n = codePoints(text);
  if (n < width) text.append(width - n, ' ');
  return text;
}

// 15°44'12" within the sign, seconds rounded, never the next sign's 0°.
std::string degreeMinuteSecond(double degreesInSign) {
  // Works in whole seconds, so rounding carries into minutes and degrees: 15.7367 * 3600 rounds to
  // 56652, which splits into 15, 44 and 12.
  long total = static_cast<long>(runtime::mathRound(degreesInSign * 3600.0));
  // Rounding can reach a full sign: 29.99999 degrees gives 108000 seconds, which is held at 107999
  // and shows as 29°59'59".
  if (total >= 30L * 3600) total = 30L * 3600 - 1;
  if (total < 0) total = 0;
  auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(total / 3600) + "°" + two(total / 60 % 60) + "'" + two(total % 60) + "\"";
}

// One placement as the diagram and the table show it.
struct Row {
  std::string label;  // "Lagna" or the graha
  std::string abbr;   // "As", "Su", ..., "Sa*" when retrograde
  int sign = 0;
  double degree = 0;
  std::string nakshatra;  // "Rohini-2", or "" for a divisional chart
  int house = 1;
  std::string dignity;
  bool retrograde = false;
};

std::vector<std::string> grahaTable(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  // These widths must match those of the rows below. The header is 72 characters long, and
  // runChart measures it to decide whether the table fits beside the diagram.
  out.push_back(padRight("Graha", 9) + padRight("Sign", 11) + padRight("Degree", 11) + padRight("Nakshatra", 19) +
                padRight("House", 7) + padRight("Dignity", 14) + "R");
  for (const auto& r : rows)
    out.push_back(padRight(r.label, 9) + padRight(std::string(engine::rashiNames[r.sign]), 11) +
                  padRight(degreeMinuteSecond(r.degree), 11) + padRight(r.nakshatra.empty() ? "-" : r.nakshatra, 19) +
                  padRight(std::to_string(r.house), 7) + padRight(r.dignity, 14) + (r.retrograde ? "R" : ""));
  return out;
}

Row grahaRow(const ChartPlanet& p, const std::string& nakshatra) {
  Row r;
  r.label = p.planet;
  const auto g = engine::grahaIndex(p.planet);
  const bool node = g && (*g == engine::graha::Rahu || *g == engine::graha::Ketu);
  r.abbr = std::string(g ? engine::GRAHA_ABBR[*g] : "?") + (p.isRetrograde && !node ? "*" : "");
  r.sign = p.rashi.index;
  r.degree = p.degreeInRashi;
  r.nakshatra = nakshatra;
  r.house = p.house;
  r.dignity = std::string(engine::computeDignity(p.planet, p.rashi.index));
  // The table keeps the retrograde mark for Rahu and Ketu as well.
  r.retrograde = p.isRetrograde;
  return r;
}

std::string nakshatraText(double longitude) {
  const engine::NakshatraInfo n = engine::nakshatraInfo(longitude, "en");
  return n.name + "-" + std::to_string(n.pada);
}

int runChart(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"birth", "tz", "offset", "lat", "lon", "elevation", "ayanamsa", "node", "houses", "varga", "style"});
  static constexpr std::string_view kStyles[] = {"south", "north"};
  const std::string style = choiceOption(o, "style", kStyles, "chart style").value_or("south");
  const EnteredInstant entered = readInstantWithZone(o, "birth");
  const engine::Instant birth = entered.utc;
  (void)o.require("lat"), (void)o.require("lon");
  // The numbers are dereferenced without a test, which relies on the two require calls just
  // before.
  const engine::GeoLocation place{*o.number("lat"), *o.number("lon"), elevationOption(o)};
  const std::string ayanamsa = o.get("ayanamsa").value_or("lahiri");
  const std::string node = o.get("node").value_or("mean");
  const std::string houses = o.get("houses").value_or("whole-sign");
  const std::string varga = o.get("varga").value_or("D1");
  const engine::ChartOptions options{ayanamsa, "en", node, houses};

  // An unknown id raises the catalogue's INVALID_INPUT before any work.
  if (!engine::findVargaDefinition(varga)) (void)engine::computeSelectedJyotishChart({0, 0, 0}, varga);
  // Both kinds of chart derive from this one base, so they share the same birth, place, ayanamsa
  // and node setting.
  const engine::ChartBase base = engine::computeChartBase(birth, place, options);
  const engine::RashiChart d1 = engine::assembleRashiChart(base, houses);
  bool engineVarga = false;
  // Divisional charts come from two sources: the engine's own list is computed from the base, the
  // others from the finished D1 chart. The flag is used again below, so that the lagna's degree
  // comes from the same source as the chart.
  for (auto id : engine::ENGINE_DIVISIONAL_IDS) engineVarga |= id == varga;
  std::optional<engine::DivisionalChart> divisional;
  if (varga != "D1")
    divisional =
        engineVarga ? engine::divisionalChartOf(base, varga) : engine::computeAdditionalDivisionalChart(d1, varga);

  // Leaves before the rows and the diagram are built, as JSON needs neither.
  if (o.json()) {
    printJson(inv.out, divisional ? engine::toJson(*divisional) : engine::toJson(d1));
    return 0;
  }

  std::vector<Row> rows;
  if (divisional) {
    Row lagna;
    lagna.label = "Lagna";
    lagna.abbr = "As";
    lagna.sign = divisional->lagnaRashi.index;
    // The degree within the divisional sign is worked out from the natal lagna's longitude, using
    // the rule of the chosen varga.
    const engine::VargaPlace lp = engineVarga ? engine::engineVargaPlace(varga, d1.lagna.siderealLongitude)
                                              : engine::additionalVargaPlace(varga, d1.lagna.siderealLongitude);
    lagna.degree = lp.degree;
    // Divisional houses are counted in whole signs from their own lagna, so the lagna is in house
    // 1 by definition.
    lagna.house = 1;
    rows.push_back(lagna);
    // No nakshatra is given for a divisional placement; the table shows "-" in its place.
    for (const auto& p : divisional->planets) rows.push_back(grahaRow(p, ""));
  } else {
    Row lagna;
    lagna.label = "Lagna";
    lagna.abbr = "As";
    lagna.sign = d1.lagna.rashi.index;
    lagna.degree = d1.lagna.degreeInRashi;
    lagna.nakshatra = nakshatraText(d1.lagna.siderealLongitude);
    // For the natal chart the lagna's house is looked up among the cusps, so it follows the chosen
    // house system like the rest of the chart.
    lagna.house = engine::houseOfLongitude(d1.lagna.siderealLongitude, engine::cuspLongitudes(d1.bhava));
    rows.push_back(lagna);
    for (const auto& p : d1.planets) rows.push_back(grahaRow(p, nakshatraText(p.longitude)));
  }

  // The pointer is used without a null test because an unknown id has already raised an error near
  // the start.
  const engine::VargaDefinition* def = engine::findVargaDefinition(varga);
  const std::string title = std::string(def->id) + " " + std::string(def->name);
  inv.out << title << " chart at " << runtime::numberToString(place.latitude) << "°, "
          << runtime::numberToString(place.longitude) << "°\nBirth " << describeEntered(entered) << "\n";
  // A divisional chart is labelled whole-sign even when --houses names another system, since that
  // option shapes only the D1 houses.
  inv.out << "Ayanamsa " << ayanamsa << ", " << node << " node, " << (divisional ? "whole-sign" : houses)
          << " houses\n\n";
  // The diagram's view model, with the application's sign and graha names.
  jyotish::DiagramNames names;
  names.applicationNames = true;
  const jyotish::DiagramChart diagram = divisional ? jyotish::diagramChartOf(*divisional) : jyotish::diagramChartOf(d1);
  const auto chart = jyotish::renderDiagramText(style == "north" ? jyotish::northIndianDiagram(diagram, 1, names)
                                                                 : jyotish::southIndianDiagram(diagram, 1, names),
                                                title);
  const auto table = grahaTable(rows);
  // The first line's width stands for the whole diagram, both in the fit test and when lines are
  // joined. The 3 in the test is the gap between diagram and table.
  const std::size_t chartWidth = codePoints(chart.front());
  // Side by side when both fit the width, else the table below the diagram.
  if (chartWidth + 3 + codePoints(table.front()) > static_cast<std::size_t>(outputColumns())) {
    for (const auto& line : chart) inv.out << line << "\n";
    inv.out << "\n";
    // Each line is copied so that it can be trimmed; rows without a retrograde mark end in
    // padding.
    for (auto line : table) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      inv.out << line << "\n";
    }
    inv.out << "\n* retrograde (Rahu and Ketu always move backwards)\n";
    return 0;
  }
  // The table starts one line below the top of the diagram, hence the + 1: a table of 11 lines
  // needs 12 rounds, or its last row would be lost.
  for (std::size_t i = 0; i < std::max(chart.size(), table.size() + 1); ++i) {
    // Once the diagram has ended, blanks of its width keep the remaining table rows in their
    // column.
    std::string line = i < chart.size() ? chart[i] : std::string(chartWidth, ' ');
    if (i >= 1 && i - 1 < table.size()) line = padRight(line, chartWidth) + "   " + table[i - 1];
    while (!line.empty() && line.back() == ' ') line.pop_back();
    inv.out << line << "\n";
  }
  inv.out << "\n* retrograde (Rahu and Ketu always move backwards)\n";
  return 0;
}

// The options named in this help have to agree with the list that runChart passes to expectOnly,
// which decides what is accepted.
const Registrar kChart{{"chart", "The natal chart: lagna, houses and grahas, or one divisional chart",
                        "Usage: kirav chart --birth TIME [--tz ZONE [--offset +HH:MM]] --lat D --lon D\n"
                        "                   [--elevation M] [--ayanamsa TYPE] [--node mean|true]\n"
                        "                   [--houses whole-sign|equal|placidus-kp] [--varga ID]\n"
                        "                   [--style south|north] [--json]\n\n"
                        "Draws the chart of the birth --birth (see Times below) at\n"
                        "latitude --lat and east longitude --lon (degrees) as a South Indian diagram (signs fixed;\n"
                        "--style north: the North Indian one, houses fixed) beside a table\n"
                        "of the grahas: sign, degree within the sign, nakshatra-pada, house, dignity, and R when\n"
                        "retrograde. TYPE is lahiri (default), raman, krishnamurti, true-chitra or thirukanitham.\n"
                        "--varga chooses a divisional chart: D1 (default), D2, D3, D4, D7, D9, D10, D12, D16, D20,\n"
                        "D24, D27, D30, D40, D45 or D60; divisional charts count houses in whole signs from their\n"
                        "own lagna. The birth must lie in 1900-2100.\n\n"
                        "--json prints the chart record: for D1 {divisional, lagna, bhava, planets, byPlanet}, for a\n"
                        "divisional chart {divisional, lagnaRashi, planets}.\n"
                        "--elevation M is the height of the place in metres, -500 to 9000 (default 0); it enters the\n"
                        "times of sunrise and sunset (through parallax), not the lagna or the grahas.\n",
                        &runChart, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
