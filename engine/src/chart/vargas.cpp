/*
 * Turns birth longitudes into divisional charts: each longitude is split into a sign index (0 to
 * 11) and a degree within it, a rule picks the target sign and stretches the part crossed to 0-30,
 * and placeOf joins the two again. engineVargaPlace holds one set of rules as branches,
 * additionalVargaPlace another as a table, and buildChart applies either to the lagna and then to
 * the planets, whose houses count from it. computeSelectedJyotishChart chooses the route by id.
 * The remaining functions read houses, lords and matching signs from a finished chart.
 */
#include "kirav/engine/vargas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/locale.hpp"

namespace kirav::engine {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// Limits how much of the caller's id is copied into the error text; shorter ids are echoed whole.
constexpr std::size_t kMaxEchoedChars = 100;

[[noreturn]] void unknownId(std::string_view id, std::string_view expected) {
  throw PanchangError(PanchangErrorCode::InvalidInput, "unknown divisional \"" +
                                                           std::string(id.substr(0, kMaxEchoedChars)) +
                                                           "\"; expected one of " + std::string(expected));
}

// The % operator keeps the sign of a negative left side, hence the second step: -3 % 12 is -3,
// plus 12 is 9.
int mod12(int s) { return ((s % 12) + 12) % 12; }

// A varga sign and a position inside it as a place whose longitude reads back to that sign:
// at a part boundary rounding could otherwise give a degree of 30 or a longitude in the
// next sign.
VargaPlace placeOf(int sign, double degree) {
  VargaPlace p;
  p.sign = mod12(sign);
  // NaN would pass straight through std::clamp, so a non-finite degree becomes 0 first. The upper
  // limit is the largest value used for "just under 30".
  const double d = std::clamp(std::isfinite(degree) ? degree : 0.0, 0.0, 30.0 - 30.0 * kEps);
  // The sum can round up to the next sign: 330 plus a degree just under 30 gives 360, since
  // doubles of that size lie about 5.7e-14 apart. The loop below then steps down to the nearest
  // value that still reads as p.sign.
  double l = 30.0 * p.sign + d;
  while (l > 30.0 * p.sign && rashiIndex(l) != p.sign) l = std::nextafter(l, 0.0);
  p.longitude = l;
  // Taken back from the adjusted longitude, so degree and longitude agree.
  p.degree = l - 30.0 * p.sign;
  return p;
}

// Part k of `parts` equal parts of a sign, capped at the last, and the position inside it.
struct Part {
  // Zero-based; position is rescaled so that one part spans 0 to 30.
  int k;
  double position;
};
Part equalPart(double t, int parts) {
  const double width = 30.0 / parts;
  // The cap matters when t / width rounds up to `parts` for t just under 30. Example with 9 parts:
  // t = 10.5 and width 3.333 give k = 3 and position (10.5 - 10) / 3.333 * 30 = 4.5.
  const int k = std::min(parts - 1, static_cast<int>(std::floor(t / width)));
  return {k, (t - k * width) / width * 30.0};
}

// Handles unequal parts, with upper bounds exclusive and the last entry taking whatever remains.
// For s = 0 and t = 12 the loop stops at {18, 8}: the sign is 8 and the degree (12 - 10) / 8 * 30
// = 7.5.
VargaPlace trimshamsa(int s, double t) {
  struct Bound {
    double upper;
    int sign;
  };
  static constexpr Bound kOdd[] = {{5, 0}, {10, 10}, {18, 8}, {25, 2}, {30, 6}};
  static constexpr Bound kEven[] = {{5, 1}, {12, 5}, {20, 11}, {25, 9}, {30, 7}};
  const Bound* bounds = s % 2 == 0 ? kOdd : kEven;
  int i = 0;
  while (i < 4 && !(bounds[i].upper > t)) ++i;
  const double lower = i == 0 ? 0.0 : bounds[i - 1].upper;
  return placeOf(bounds[i].sign, (t - lower) / (bounds[i].upper - lower) * 30.0);
}

// Part k lands on start(natalSign) + k * step, which placeOf wraps to 0-11. The start functions
// capture nothing, so they convert to plain function pointers and the table can be constexpr.
struct AdditionalRule {
  std::string_view id;
  int parts;
  int step;
  int (*start)(int natalSign);
};

constexpr AdditionalRule kAdditionalRules[] = {
    {"D4", 4, 3, [](int s) { return s; }},
    {"D16", 16, 1, [](int s) { return (s % 3) * 4; }},
    {"D20", 20, 1, [](int s) { return s % 3 == 0   ? 0
                                      : s % 3 == 1 ? 8
                                                   : 4; }},
    {"D24", 24, 1, [](int s) { return s % 2 == 0 ? 4 : 3; }},
    {"D27", 27, 1, [](int s) { return (s % 4) * 3; }},
    {"D40", 40, 1, [](int s) { return s % 2 == 0 ? 0 : 6; }},
    {"D45", 45, 1, [](int s) { return (s % 3) * 4; }},
    {"D60", 60, 1, [](int) { return 0; }},
};

const AdditionalRule* findAdditionalRule(std::string_view id) {
  for (const auto& r : kAdditionalRules)
    if (r.id == id) return &r;
  return nullptr;
}

// Indexes the name tables directly, so sign must already be within 0 to 11.
RashiRef rashiRefOf(int sign, const LocaleTable* names) {
  return {sign, names ? names->masaNames[sign] : std::string(rashiNames[sign])};
}

// The chart of a varga map: the varga lagna sign, then each placement with its varga place
// and its whole-sign house from that lagna. `names` null: the application's rashiNames.
template <class Map>
DivisionalChart buildChart(std::string_view id, double lagnaLongitude, const std::array<ChartPlanet, 9>& natal,
                           const LocaleTable* names, Map map) {
  DivisionalChart c;
  c.divisional = std::string(id);
  const VargaPlace lagna = map(lagnaLongitude);
  c.lagnaRashi = rashiRefOf(lagna.sign, names);
  for (int i = 0; i < GRAHA_COUNT; ++i) {
    const VargaPlace v = map(natal[i].longitude);
    ChartPlanet& p = c.planets[i];
    // Copies the natal entry first so that fields such as isRetrograde survive, then overwrites
    // what the varga changes. House example: planet sign 2 with lagna sign 5 gives mod12(-3) + 1 =
    // 10.
    p = natal[i];
    p.longitude = v.longitude;
    p.rashi = rashiRefOf(v.sign, names);
    p.degreeInRashi = v.degree;
    p.house = mod12(v.sign - lagna.sign) + 1;
  }
  return c;
}

// Planets are placed by their stored house number, not by sign, so lagnaSign must be the lagna
// those houses were counted from.
template <class Chart>
std::array<WholeSignHouse, 12> wholeSignHousesOf(int lagnaSign, const std::array<ChartPlanet, 9>& planets) {
  std::array<WholeSignHouse, 12> out;
  for (int h = 0; h < 12; ++h) {
    WholeSignHouse& w = out[h];
    w.house = h + 1;
    w.isLagna = h == 0;
    const int sign = mod12(lagnaSign + h);
    w.rashi = {sign, std::string(rashiNames[sign])};
    for (const auto& p : planets)
      if (p.house == w.house) w.planets.push_back(p);
  }
  return out;
}

// Empty when the sign has no lord or the lord is not among the planets.
std::optional<ChartPlanet> lagnaLordOf(int lagnaSign, const std::array<ChartPlanet, 9>& planets) {
  const auto lord = rashiLord(rashiNames[lagnaSign]);
  for (const auto& p : planets)
    if (lord && p.planet == *lord) return p;
  return std::nullopt;
}

}  // namespace

VargaPlace engineVargaPlace(std::string_view id, double siderealLongitude) {
  const double l = normalizeDegrees(siderealLongitude);
  const int s = rashiIndex(l);
  const double t = degreeInRashi(l);
  const bool odd = s % 2 == 0;  // Mesha, Mithuna, ... are the odd signs
  if (id == "D2") {
    const bool first = t < 15;
    // Sign 4 takes the first half of odd signs and the second half of even ones; 3 takes the rest.
    // For s = 0 and t = 20, odd is true and first is false, giving sign 3 at degree 10.
    const int sign = odd == first ? 4 : 3;
    return placeOf(sign, (first ? t : t - 15) / 15 * 30);
  }
  if (id == "D3") {
    const Part p = equalPart(t, 3);
    return placeOf(s + 4 * p.k, p.position);
  }
  if (id == "D7") {
    const Part p = equalPart(t, 7);
    return placeOf(s + (odd ? 0 : 6) + p.k, p.position);
  }
  if (id == "D9") {
    const Part p = equalPart(t, 9);
    // For s = 1 and t = 10.5 the part is 3, so the sign is 1 + 8 + 3 = 12, wrapped to 0.
    static constexpr int kOffset[] = {0, 8, 4};  // movable, fixed, dual
    return placeOf(s + kOffset[s % 3] + p.k, p.position);
  }
  if (id == "D10") {
    const Part p = equalPart(t, 10);
    return placeOf(s + (odd ? 0 : 8) + p.k, p.position);
  }
  if (id == "D12") {
    const Part p = equalPart(t, 12);
    return placeOf(s + p.k, p.position);
  }
  if (id == "D30") return trimshamsa(s, t);
  unknownId(id, "D2, D3, D7, D9, D10, D12, D30");
}

// Fills just the three natal fields known here; buildChart sets sign, degree and house.
DivisionalChart divisionalChartOf(const ChartBase& base, std::string_view id) {
  (void)engineVargaPlace(id, 0);  // rejects an unknown id before any work
  std::array<ChartPlanet, 9> natal;
  for (int i = 0; i < GRAHA_COUNT; ++i) {
    natal[i].planet = base.positions[i].planet;
    natal[i].longitude = base.positions[i].siderealLongitude;
    natal[i].isRetrograde = base.positions[i].isRetrograde;
  }
  return buildChart(id, base.lagna.siderealLongitude, natal, &localeTable(base.lang),
                    [&](double l) { return engineVargaPlace(id, l); });
}

// The id is tried on longitude 0 first, so a bad one throws before the chart base is computed.
DivisionalChart computeDivisionalChart(Instant t, const GeoLocation& location, std::string_view id,
                                       const ChartOptions& options) {
  (void)engineVargaPlace(id, 0);
  return divisionalChartOf(computeChartBase(t, location, options), id);
}

DivisionalChart computeNavamsa(Instant t, const GeoLocation& location, const ChartOptions& options) {
  return computeDivisionalChart(t, location, "D9", options);
}

VargaPlace additionalVargaPlace(std::string_view id, double siderealLongitude) {
  const AdditionalRule* rule = findAdditionalRule(id);
  if (!rule) unknownId(id, "D4, D16, D20, D24, D27, D40, D45, D60");
  const double l = normalizeDegrees(siderealLongitude);
  const int s = rashiIndex(l);
  const double t = degreeInRashi(l);
  const int n = rule->parts;
  double h = t * n / 30.0;
  // A longitude exactly on a part boundary, give or take the rounding of t, is in the part
  // that starts there.
  const double r = std::round(h);
  // Rounding in t grows with l and is scaled by n / 30 when turned into parts, so the tolerance
  // follows both, with a factor of 4 as margin. For l = 100 and n = 60 it is about 1.8e-13 of a
  // part.
  if (std::abs(h - r) <= kEps * std::max(1.0, std::abs(l)) * n / 30.0 * 4) h = r;
  // Snapping can lift h to n at the very end of a sign. The cap then keeps the last part, and the
  // limit on p keeps its degree under 30.
  const int k = std::min(n - 1, static_cast<int>(std::floor(h)));
  const double p = std::min(30.0 - 30.0 * kEps, 30.0 * (h - k));
  // D60 at t = 10.5 gives h = 21 and k = 21, so sign 0 + 21 wraps to 9 at degree 0.
  return placeOf(rule->start(s) + k * rule->step, p);
}

DivisionalChart computeAdditionalDivisionalChart(const RashiChart& d1, std::string_view id) {
  (void)additionalVargaPlace(id, 0);
  return buildChart(id, d1.lagna.siderealLongitude, d1.planets, nullptr,
                    [&](double l) { return additionalVargaPlace(id, l); });
}

// Holds ids and display text, not the mappings. An id added here passes the check in
// computeSelectedJyotishChart, so it also needs a rule above or the call ends in an unknown-id
// error.
const std::array<VargaDefinition, 16> jyotishVargaDefinitions = {{
    {"D1", "Rashi", "Natal chart", "Lagna, the rising sign, anchors the houses used to interpret birth placements.",
     "In varga practice, D1 is the reference chart for every later division."},
    {"D2", "Hora", "Wealth and resources", "Studies wealth and access to material resources.",
     "Its placements are traditionally considered with D1, the second house, its lord, and related grahas."},
    {"D3", "Drekkana", "Siblings", "Studies relationships with siblings.",
     "Its placements are traditionally considered with the corresponding houses and lords in D1."},
    {"D4", "Chaturthamsa", "Property and fortune", "Studies property, home and associated fortune.",
     "Its placements are traditionally considered with D1, the fourth house, its lord, and related grahas."},
    {"D7", "Saptamsha", "Children and descendants", "Studies children, descendants and family continuity.",
     "Its placements are traditionally considered with D1, the fifth house, and its lord."},
    {"D9", "Navamsa", "Marriage and partnership", "Studies marriage and partnership.",
     "Its placements are traditionally considered with D1. The two charts remain related but distinct records."},
    {"D10", "Dashamsha", "Work and public role", "Studies work, professional responsibilities and public standing.",
     "Its placements are traditionally considered with D1, the tenth house, its lord, and related grahas."},
    {"D12", "Dwadashamsha", "Parents and ancestry", "Studies parental and ancestral influences.",
     "Its placements are traditionally considered with the parental houses and their lords in D1."},
    {"D16", "Shodasamsa", "Vehicles and comforts", "Studies vehicles and the enjoyment of material comforts.",
     "Its placements are traditionally considered with D1, the fourth house, and Venus."},
    {"D20", "Vimsamsa", "Worship and spiritual practice", "Studies worship and spiritual practice.",
     "Its placements are traditionally considered with D1, the ninth and twelfth houses, and related grahas."},
    {"D24", "Siddhamsa", "Learning and education", "Studies learning and educational development.",
     "Its placements are traditionally considered with D1, the fifth and ninth houses, their lords, and related "
     "grahas."},
    {"D27", "Bhamsa", "Strengths and weaknesses", "Studies personal strengths and vulnerabilities.",
     "Its placements are traditionally considered with the same grahas and their relevant house relationships in "
     "D1."},
    {"D30", "Trimshamsha", "Adversity", "Studies adversity and sources of difficulty.",
     "Its placements are traditionally considered with D1, especially the relevant grahas and houses."},
    {"D40", "Khavedamsa", "Maternal lineage",
     "Traditionally read for the mother\u2019s family and inherited influences.",
     "Read for the maternal lineage and what it passes on (Brihat Parashara Hora Shastra 7.5); the mapping counts "
     "from Mesha for odd signs and from Tula for even signs (6.29). Accurate birth time is essential."},
    {"D45", "Akshavedamsa", "Paternal lineage",
     "Traditionally read for the father\u2019s family and inherited influences.",
     "Read for the paternal lineage and what it passes on (Brihat Parashara Hora Shastra 7.6); the mapping starts "
     "from Mesha for movable, Simha for fixed and Dhanus for dual signs (6.31). Accurate birth time is essential."},
    {"D60", "Shashtiamsa", "Past karma",
     "Traditionally read for karma, the influence attributed to actions in past lives.",
     "Read for karma carried from past lives (Brihat Parashara Hora Shastra 6.33). This chart uses the Mesha-based "
     "half-degree reading; counting from the natal sign instead gives a different D60 chart. Small birth-time "
     "changes can alter placements."},
}};

const VargaDefinition* findVargaDefinition(std::string_view id) {
  for (const auto& d : jyotishVargaDefinitions)
    if (d.id == id) return &d;
  return nullptr;
}

// d1 is optional and must belong to the same birth, which is not checked here. Engine ids ignore
// it; D1 returns that same shared chart, and the other ids derive from it.
SelectedChart computeSelectedJyotishChart(const BirthMoment& birth, std::string_view id,
                                          std::shared_ptr<const RashiChart> d1) {
  if (!findVargaDefinition(id))
    unknownId(id, "D1, D2, D3, D4, D7, D9, D10, D12, D16, D20, D24, D27, D30, D40, D45, D60");
  const GeoLocation location{birth.latitude, birth.longitude, std::nullopt};
  const bool engineId =
      std::find(ENGINE_DIVISIONAL_IDS.begin(), ENGINE_DIVISIONAL_IDS.end(), id) != ENGINE_DIVISIONAL_IDS.end();
  if (engineId) return computeDivisionalChart(birth.birthInstant, location, id, chartOptions);
  if (!d1) d1 = std::make_shared<const RashiChart>(computeRashiChart(birth.birthInstant, location, chartOptions));
  if (id == "D1") return d1;
  return computeAdditionalDivisionalChart(*d1, id);
}

RashiRef getChartLagnaRashi(const RashiChart& chart) { return chart.lagna.rashi; }
RashiRef getChartLagnaRashi(const DivisionalChart& chart) { return chart.lagnaRashi; }

std::array<WholeSignHouse, 12> getWholeSignHouses(const RashiChart& chart) {
  return wholeSignHousesOf<RashiChart>(chart.lagna.rashi.index, chart.planets);
}
std::array<WholeSignHouse, 12> getWholeSignHouses(const DivisionalChart& chart) {
  return wholeSignHousesOf<DivisionalChart>(chart.lagnaRashi.index, chart.planets);
}

ChartHighlights getChartHighlights(const RashiChart& chart) {
  return {lagnaLordOf(chart.lagna.rashi.index, chart.planets), std::nullopt};
}

// Without d1, sameSignAsD1 stays unset, which differs from an empty list meaning that no planet
// kept its sign.
ChartHighlights getChartHighlights(const DivisionalChart& chart, const RashiChart* d1) {
  ChartHighlights h{lagnaLordOf(chart.lagnaRashi.index, chart.planets), std::nullopt};
  if (d1) {
    std::vector<std::string> same;
    // Planets are paired by array position, so both charts must list them in the same order.
    for (int i = 0; i < GRAHA_COUNT; ++i)
      if (chart.planets[i].rashi.index == d1->planets[i].rashi.index) same.push_back(chart.planets[i].planet);
    h.sameSignAsD1 = std::move(same);
  }
  return h;
}

}  // namespace kirav::engine
