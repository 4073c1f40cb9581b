/*
 * Derives three Jaimini tables from a finished chart: karakas ranked by degrees travelled within a
 * sign, an arudha sign for each bhava, and the planets causing or opposing argala on each bhava.
 * The functions are independent of each other and share only constant name tables.
 */
#include "kirav/engine/jaimini.hpp"

#include <algorithm>
#include <array>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

namespace {
constexpr std::array<std::string_view, 7> kSeven = {"Atmakaraka",  "Amatyakaraka", "Bhratrukaraka", "Matrukaraka",
                                                    "Putrakaraka", "Gnatikaraka",  "Darakaraka"};
constexpr std::array<std::string_view, 8> kEight = {"Atmakaraka",  "Amatyakaraka", "Bhratrukaraka", "Matrukaraka",
                                                    "Pitrukaraka", "Putrakaraka",  "Gnatikaraka",   "Darakaraka"};
}  // namespace

KarakaAssignment computeJaiminiKarakas(const RashiChart& chart, const JaiminiKarakaOptions& options) {
  // Any variant other than "8-jaimini" gives the seven-karaka scheme, without an error. The choice
  // must also pick the title table, since the two differ from the fifth title on.
  const bool eight = options.variant == "8-jaimini";
  std::vector<std::pair<double, int>> order;
  for (int g = 0; g < 7; ++g) order.push_back({chart.planets[g].degreeInRashi, g});
  // Rahu moves backwards through its sign: its progress is what remains of it.
  if (eight) order.push_back({30 - chart.planets[graha::Rahu].degreeInRashi, graha::Rahu});
  // Highest progress comes first. The stable sort keeps planets of equal degree in index order,
  // with Rahu last, so equal input gives equal titles.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  KarakaAssignment out;
  for (std::size_t k = 0; k < order.size(); ++k)
    out.push_back({std::string(eight ? kEight[k] : kSeven[k]), std::string(GRAHA_NAMES[order[k].second])});
  return out;
}

std::vector<ArudhaEntry> computeArudhas(const RashiChart& chart, std::string_view language) {
  const int lagna = chart.lagna.rashi.index;
  // A negative index would give a negative remainder below and read before the start of
  // SIGN_LORDS.
  if (lagna < 0)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "lagna rashi must be a non-negative integer, got " + runtime::numberToString(lagna));
  const LocaleTable& names = localeTable(language);
  std::vector<ArudhaEntry> out;
  for (int b = 1; b <= 12; ++b) {
    const int i = (lagna + b - 1) % 12;
    const int s = ((chart.planets[SIGN_LORDS[i]].rashi.index % 12) + 12) % 12;
    // The arudha lies as far past the lord as the lord lies past the bhava. With i = 0 and s = 4
    // it is 8; with s = 3 it is 6, the 7th, and is moved on to 9.
    int a = ((2 * s - i) % 12 + 12) % 12;
    // An arudha in the bhava itself or in its 7th falls in its 10th instead.
    if (a == i)
      a = (a + 9) % 12;
    else if (a == (i + 6) % 12)
      a = (a + 3) % 12;
    out.push_back({b, a, names.masaNames[a], std::string(GRAHA_NAMES[SIGN_LORDS[a]])});
  }
  return out;
}

std::vector<ArgalaEntry> computeArgala(const RashiChart& chart, const ArgalaOptions& options) {
  std::vector<ArgalaEntry> out;
  for (int b = 1; b <= 12; ++b) {
    ArgalaEntry e;
    e.bhava = b;
    if (options.includeTrikonargala) e.trikona.emplace();
    for (const ChartPlanet& p : chart.planets) {
      // Offset from the bhava, 0 being the bhava itself: a planet in house 1 seen from bhava 11
      // gives 2, so it joins virodhargala.
      const int o = ((p.house - b) % 12 + 12) % 12;
      if (o == 1 || o == 3 || o == 10) e.argala.push_back(p);
      if (o == 2 || o == 9 || o == 11) e.virodhargala.push_back(p);
      if (!e.trikona) continue;
      // Ketu swaps the two trikona roles: it is a source from offset 8 and a virodhaka from offset
      // 4.
      const bool ketu = p.planet == "Ketu";
      if (o == 4) (ketu ? e.trikona->virodhakas : e.trikona->sources).push_back(p);
      if (o == 8) (ketu ? e.trikona->sources : e.trikona->virodhakas).push_back(p);
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace kirav::engine
