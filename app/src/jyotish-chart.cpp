/*
 * Turns a birth record into the chart data that the page draws. calculateBirthFoundation computes
 * the rashi chart and the birth facts once, and chartSheetView derives the selected chart from
 * that shared foundation, sorts the grahas into houses and lays them out for the North and South
 * Indian forms. The foundation must come from the same record that is passed to chartSheetView,
 * which does not compare the two. Signs are counted from 0 and houses from 1 throughout, and the
 * conversions between them depend on it.
 */
#include <array>

#include "kirav/app/jyotish-study.hpp"
#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/runtime/cancellation.hpp"

namespace kirav::app {

namespace {

using runtime::Json;

std::string signName(std::string_view name, const engine::NameDisplayPreference& names) {
  return engine::getJyotishName(engine::nameQueryFor(names, name));
}

}  // namespace

// Gives nullopt when the record has no usable instant or no facts can be found for it.
// Cancellation is checked between the costly steps, so a stopped run ends at the next check and
// not in the middle of a calculation.
std::optional<BirthFoundation> calculateBirthFoundation(const BirthRecord& record, std::stop_token stop) {
  runtime::checkCancellation(stop);
  const auto t = birthInstant(record);
  if (!t) return std::nullopt;
  const engine::GeoLocation where{record.latitude, record.longitude, std::nullopt};
  // The chart is shared and const, so later chart runs can read it from other threads without
  // copying it.
  auto chart = std::make_shared<const engine::RashiChart>(engine::computeRashiChart(*t, where, engine::chartOptions));
  runtime::checkCancellation(stop);
  // The facts start from the sign indices of the Moon and the lagna, which is why the chart has to
  // be computed first.
  auto facts = birthRecordFactsFor(record, chart->byPlanet("Moon")->rashi.index, chart->lagna.rashi.index);
  if (!facts) return std::nullopt;
  runtime::checkCancellation(stop);
  return BirthFoundation{std::move(chart), std::move(*facts)};
}

runtime::Json chartChoices() {
  Json out = Json::array();
  for (const auto& d : engine::jyotishVargaDefinitions)
    out.push_back({{"id", std::string(d.id)}, {"label", std::string(d.id) + " " + std::string(d.name)}});
  return out;
}

// Looks in the engine's definitions, the source of chartChoices() too, so each id offered there is
// also accepted here.
bool knownChartId(std::string_view id) { return engine::findVargaDefinition(id) != nullptr; }

namespace {

// The common form of a graha from either chart type, so the layout code below need not know which
// of the two was computed.
struct Placed {
  std::string planet;
  int sign = 0;
  int house = 1;
  bool retrograde = false;
};

// North Indian cell centres (fractions of the square) for houses 1..12, counter-clockwise
// from the top centre.
constexpr std::array<std::array<double, 2>, 12> kNorthCentres = {{{0.50, 0.19},
                                                                  {0.25, 0.10},
                                                                  {0.14, 0.30},
                                                                  {0.14, 0.50},
                                                                  {0.14, 0.70},
                                                                  {0.25, 0.90},
                                                                  {0.50, 0.81},
                                                                  {0.75, 0.90},
                                                                  {0.86, 0.70},
                                                                  {0.86, 0.50},
                                                                  {0.86, 0.30},
                                                                  {0.75, 0.10}}};
// South Indian fixed places (row, column from 1) of signs 0..11.
constexpr std::array<std::array<int, 2>, 12> kSouthPlaces = {
    {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 1}}};
constexpr std::array<std::string_view, 12> kSignSymbols = {"♈", "♉", "♊", "♋", "♌", "♍",
                                                           "♎", "♏", "♐", "♑", "♒", "♓"};

// Gives the position in the engine's symbol table, so the order of names must match that table. An
// unlisted name falls back to 0, which keeps the index in range but shows the Sun's symbol.
int grahaIndex(std::string_view planet) {
  static constexpr std::array<std::string_view, 9> order = {"Sun",   "Moon",   "Mars", "Mercury", "Jupiter",
                                                            "Venus", "Saturn", "Rahu", "Ketu"};
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == planet) return static_cast<int>(i);
  return 0;
}

}  // namespace

// Returns JSON null when the chart id is unknown, the birth has no instant or the calculation
// throws. The controller relies on that null to report the chart as unavailable.
runtime::Json chartSheetView(const BirthRecord& record, const BirthFoundation& foundation, std::string_view chartId,
                             const engine::NameDisplayPreference& names, Language language) {
  const auto* def = engine::findVargaDefinition(chartId);
  const auto t = birthInstant(record);
  if (!def || !t) return nullptr;
  int lagna = 0;
  std::vector<Placed> placed;
  std::optional<engine::ChartHighlights> highlights;
  try {
    // Passing the foundation's chart lets the engine start from the rashi chart at hand.
    const auto chart =
        engine::computeSelectedJyotishChart({*t, record.latitude, record.longitude}, chartId, foundation.chart);
    // The result is either the rashi chart itself or a divisional chart. The two name their lagna
    // differently, and a divisional chart also needs the rashi chart for its highlights, to find
    // the grahas that share a sign in both.
    if (const auto* d1 = std::get_if<std::shared_ptr<const engine::RashiChart>>(&chart)) {
      lagna = (*d1)->lagna.rashi.index;
      for (const auto& p : (*d1)->planets) placed.push_back({p.planet, p.rashi.index, p.house, p.isRetrograde});
      highlights = engine::getChartHighlights(**d1);
    } else {
      const auto& dc = std::get<engine::DivisionalChart>(chart);
      lagna = dc.lagnaRashi.index;
      for (const auto& p : dc.planets) placed.push_back({p.planet, p.rashi.index, p.house, p.isRetrograde});
      highlights = engine::getChartHighlights(dc, foundation.chart.get());
    }
  } catch (const std::exception&) {
    return nullptr;
  }
  // index must be 0 to 11, since it goes into both tables unchecked. The callers below keep it
  // there with the remainder by 12.
  const auto sign = [&](int index) {
    return Json{{"index", index},
                {"name", signName(engine::rashiNames[index], names)},
                {"symbol", std::string(kSignSymbols[index])}};
  };
  const auto grahas = [&](int house) {
    Json list = Json::array();
    for (const auto& p : placed) {
      if (p.house != house) continue;
      list.push_back({{"id", p.planet},
                      {"name", engine::getJyotishName(engine::nameQueryFor(names, p.planet))},
                      {"symbol", std::string(engine::grahaSymbols[grahaIndex(p.planet)])},
                      {"retrograde", p.retrograde}});
    }
    return list;
  };
  // The lagna wins over the other tints: house 1 is "lagna" even when it holds no graha.
  const auto tint = [&](int house, const Json& g) {
    return house == 1 ? "lagna" : g.empty() ? "empty" : "occupied";
  };
  Json north = Json::array(), south = Json::array(), houses = Json::array();
  for (int h = 1; h <= 12; ++h) {
    // Houses follow the signs from the lagna on. With lagna 9, house 1 is sign 9 and house 5 is
    // sign (9 + 5 - 1) % 12 = 1.
    const int s = (lagna + h - 1) % 12;
    const Json g = grahas(h);
    north.push_back({{"house", h},
                     {"x", kNorthCentres[h - 1][0]},
                     {"y", kNorthCentres[h - 1][1]},
                     {"sign", sign(s)},
                     {"tint", tint(h, g)},
                     {"grahas", g}});
    houses.push_back({{"house", h}, {"isLagna", h == 1}, {"sign", sign(s)}, {"grahas", g}});
  }
  for (int s = 0; s < 12; ++s) {
    // The inverse of the step above, as the South Indian form fixes the signs and moves the
    // houses. With lagna 9, sign 1 gives (1 - 9 + 12) % 12 + 1 = 5. Without the added 12 the
    // remainder would be negative for signs below the lagna.
    const int h = (s - lagna + 12) % 12 + 1;
    const Json g = grahas(h);
    // size shrinks the text of a crowded cell: up to 4 grahas are normal, 5 or 6 small, 7 or more
    // smallest.
    south.push_back({{"row", kSouthPlaces[s][0]},
                     {"column", kSouthPlaces[s][1]},
                     {"house", h},
                     {"sign", sign(s)},
                     {"tint", tint(h, g)},
                     {"grahas", g},
                     {"size", g.size() > 6 ? "smallest" : g.size() > 4 ? "small" : "normal"}});
  }
  Json facts = Json::array();
  // Both facts are optional, so the list may be empty.
  if (highlights && highlights->lagnaLord) {
    const auto& lord = *highlights->lagnaLord;
    facts.push_back({{"id", "lagna-lord"},
                     {"label", msg("jyotish.lagna-lord", language)},
                     {"value", engine::getJyotishName(engine::nameQueryFor(names, lord.planet)) + ", " +
                                   msg("jyotish.house", language) + " " + std::to_string(lord.house)}});
  }
  if (highlights && highlights->sameSignAsD1) {
    // The separator goes in front of each name but the first, so "Sun" and "Mars" become "Sun,
    // Mars" with nothing to trim at the end.
    std::string joined;
    for (const auto& g : *highlights->sameSignAsD1)
      joined += (joined.empty() ? "" : ", ") + engine::getJyotishName(engine::nameQueryFor(names, g));
    facts.push_back({{"id", "same-sign"}, {"label", msg("jyotish.same-sign", language)}, {"value", joined}});
  }
  Json centre = {{"house", 1}, {"sign", sign(lagna)}, {"grahas", grahas(1)}};
  return Json{{"id", std::string(def->id)},
              {"title", std::string(def->id) + " " + std::string(def->name)},
              {"description", std::string(def->description)},
              {"introduction", std::string(def->introduction)},
              {"reference", std::string(def->reference)},
              {"facts", facts},
              {"north", north},
              {"south", south},
              {"centre", centre},
              {"houses", houses}};
}

}  // namespace kirav::app
