/*
 * Detects named planetary combinations in a birth chart and reports each with the reasons that
 * produced it. computeYogas validates its input, builds a Context of normalized signs, dignities
 * and aspects, and passes it to the detectors, which append findings to one shared list. The
 * Context must be complete before the first detector runs, because they read it without checks.
 * Detectors do not read each other's findings, so their sequence affects just the order of the
 * output. A requested type filter is applied at the end.
 */
#include "kirav/engine/yogas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

namespace {

// Inclusive count from a to b, so the same sign is 1 and the result runs from 1 to 12. From sign
// 11 to sign 0 it gives (0 - 11 + 12) % 12 + 1 = 2. Both arguments must be in 0 to 11.
int signDistance(int a, int b) { return ((b - a + 12) % 12) + 1; }
bool kendra(int n) { return n == 1 || n == 4 || n == 7 || n == 10; }
std::string name(int g) { return std::string(GRAHA_NAMES[g]); }

// Lookups shared by the detectors. It holds a reference to the chart, which must outlive it, and
// computeYogas fills sign and dignity after construction. Signs run from 0 to 11, houses from 1 to
// 12.
struct Context {
  const RashiChart& chart;
  int lagna = 0;
  std::array<int, 9> sign{};
  std::array<std::string, 9> dignity;
  // Keyed by graha name, with the house numbers that graha aspects.
  std::map<std::string, std::vector<int>> aspects;

  const ChartPlanet& p(int g) const { return chart.planets[g]; }
  // Taken from the chart, while several detectors count houses by sign with signDistance. Keep the
  // two apart when changing a rule.
  int house(int g) const { return chart.planets[g].house; }
  const std::string& signName(int g) const { return chart.planets[g].rashi.name; }
  // Houses are counted by whole signs from the lagna: lagna 9 and house 5 give sign 13 % 12 = 1. h
  // starts at 1, hence the subtraction.
  int lordOfHouse(int h) const { return SIGN_LORDS[(lagna + h - 1) % 12]; }
  bool strong(int g) const { return dignity[g] == "own" || dignity[g] == "moolatrikona" || dignity[g] == "exalted"; }
  bool aspectsHouse(int g, int h) const {
    // A graha without an entry aspects nothing, so the lookup must not assume one exists.
    const auto it = aspects.find(name(g));
    return it != aspects.end() && std::find(it->second.begin(), it->second.end(), h) != it->second.end();
  }
  bool mutualAspect(int a, int b) const { return aspectsHouse(a, house(b)) && aspectsHouse(b, house(a)); }
  // Visible grahas other than the luminaries in sign s, chart order.
  std::vector<std::string> planetsIn(int s, bool excludeSun = true) const {
    std::vector<std::string> out;
    for (int g = 0; g < 7; ++g) {
      // The loop stops before the nodes, and the Moon is skipped whatever the flag says. By
      // default the Sun is too, so neither luminary can form or break the yogas built on this
      // list.
      if (g == graha::Moon || (excludeSun && g == graha::Sun)) continue;
      if (sign[g] == s) out.push_back(name(g));
    }
    return out;
  }
};

std::string joined(const std::vector<std::string>& items, std::string_view sep = ", ") {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? std::string(sep) : "") + items[i];
  return out;
}

// A graha qualifies when it is strong by dignity and stands in a kendra from the lagna.
// Cancellation does not remove the finding; it is recorded in bhanga for the caller to judge.
void mahapurusha(const Context& c, std::vector<YogaFinding>& out) {
  constexpr std::pair<const char*, int> kYogas[] = {{"Ruchaka", graha::Mars},
                                                    {"Bhadra", graha::Mercury},
                                                    {"Hamsa", graha::Jupiter},
                                                    {"Malavya", graha::Venus},
                                                    {"Sasha", graha::Saturn}};
  for (auto [yoga, g] : kYogas) {
    if (!c.strong(g) || !kendra(c.house(g))) continue;
    YogaFinding f{yoga,
                  "mahapurusha",
                  {name(g) + " " + c.dignity[g] + " in " + c.signName(g) + ", in kendra (house " +
                   std::to_string(c.house(g)) + ")"},
                  YogaBhanga{}};
    // Sharing a sign is enough for cancellation, however many degrees apart the two are, and both
    // luminaries can contribute a reason.
    for (int l : {graha::Sun, graha::Moon})
      if (c.sign[l] == c.sign[g])
        f.bhanga->reasons.push_back(name(g) + " conjunct " + name(l) + " in " + c.signName(g));
    // Derived from the reasons, so flag and list cannot disagree; an empty list means the yoga
    // stands.
    f.bhanga->applies = !f.bhanga->reasons.empty();
    out.push_back(std::move(f));
  }
}

// Judges positions relative to the Moon's sign rather than the lagna. Gajakesari carries
// cancellation reasons; the remaining findings here depend on which neighbouring signs are
// occupied.
void lunar(const Context& c, std::vector<YogaFinding>& out) {
  const int moon = c.sign[graha::Moon];
  const int toJupiter = signDistance(moon, c.sign[graha::Jupiter]);
  if (kendra(toJupiter)) {
    YogaFinding f{
        "Gajakesari",
        "lunar",
        {"Jupiter in " + (toJupiter == 1 ? std::string("1st (conjunct)") : ordinal(toJupiter)) + " from Moon (kendra)"},
        YogaBhanga{}};
    double sep = std::fabs(c.p(graha::Jupiter).longitude - c.p(graha::Sun).longitude);
    // Longitudes are on a circle, so a gap above 180 is measured the other way: 358 and 3 differ
    // by 355, which becomes 5 and counts as combust.
    if (sep > 180) sep = 360 - sep;
    if (sep <= 10) f.bhanga->reasons.push_back("Jupiter combust (within 10\u00B0 of Sun)");
    if (c.dignity[graha::Jupiter] == "debilitated")
      f.bhanga->reasons.push_back("Jupiter debilitated in " + c.signName(graha::Jupiter));
    f.bhanga->applies = !f.bhanga->reasons.empty();
    out.push_back(std::move(f));
  }
  // Adding 11 modulo 12 steps one sign back without going negative; from sign 0 it reaches 11.
  const auto second = c.planetsIn((moon + 1) % 12), twelfth = c.planetsIn((moon + 11) % 12);
  if (!second.empty()) out.push_back({"Sunapha", "lunar", {joined(second) + " in 2nd from Moon"}, {}});
  if (!twelfth.empty()) out.push_back({"Anapha", "lunar", {joined(twelfth) + " in 12th from Moon"}, {}});
  // Reported in addition to Sunapha and Anapha, so planets on both sides produce three findings.
  if (!second.empty() && !twelfth.empty())
    out.push_back(
        {"Durudhura", "lunar", {joined(second) + " in 2nd from Moon; " + joined(twelfth) + " in 12th from Moon"}, {}});
  // The Sun and the nodes are missing from these lists, so they do not end the isolation. The
  // Sun's presence just changes the wording of the reason below.
  const bool isolated = second.empty() && twelfth.empty() && c.planetsIn(moon).empty();
  if (isolated) {
    const int sun = c.sign[graha::Sun];
    const bool sunNear = sun == moon || sun == (moon + 1) % 12 || sun == (moon + 11) % 12;
    out.push_back({"Kemadruma",
                   "lunar",
                   {sunNear ? "No planet but the Sun in 2nd, 12th, or conjunct with Moon (the Sun does not break "
                              "Kemadruma)"
                            : "No planet in 2nd, 12th, or conjunct with Moon (Moon isolated from visible grahas)"},
                   {}});
  }
}

// Mirrors the lunar neighbour tests around the Sun's sign. The Moon is left out by planetsIn, so
// it cannot form Veshi or Vasi.
void solar(const Context& c, std::vector<YogaFinding>& out) {
  const int sun = c.sign[graha::Sun];
  if (c.sign[graha::Mercury] == sun)
    out.push_back({"Budha-Aditya", "solar", {"Sun and Mercury conjunct in " + c.signName(graha::Sun)}, {}});
  const auto second = c.planetsIn((sun + 1) % 12), twelfth = c.planetsIn((sun + 11) % 12);
  if (!second.empty()) out.push_back({"Veshi", "solar", {joined(second) + " in 2nd from Sun"}, {}});
  if (!twelfth.empty()) out.push_back({"Vasi", "solar", {joined(twelfth) + " in 12th from Sun"}, {}});
  if (!second.empty() && !twelfth.empty())
    out.push_back(
        {"Ubhayachari", "solar", {joined(second) + " in 2nd from Sun; " + joined(twelfth) + " in 12th from Sun"}, {}});
}

void raja(const Context& c, std::vector<YogaFinding>& out) {
  std::vector<std::string> reasons;
  std::set<std::pair<int, int>> seen;
  // House 1 is both kendra and trikona, so it appears in both lists. All qualifying pairs are
  // gathered as reasons of a single Raja Yoga finding.
  for (int kh : {1, 4, 7, 10})
    for (int th : {1, 5, 9}) {
      const int k = c.lordOfHouse(kh), t = c.lordOfHouse(th);
      // One graha can rule both houses and cannot join with itself. Storing the pair as smaller
      // and larger index makes (k, t) and (t, k) the same entry, so two lords meeting through
      // different houses are listed once.
      if (k == t || !seen.insert({std::min(k, t), std::max(k, t)}).second) continue;
      if (c.sign[k] == c.sign[t])
        reasons.push_back("Kendra-lord " + name(k) + " conjunct trikona-lord " + name(t) + " in " + c.signName(k));
      else if (c.mutualAspect(k, t))
        reasons.push_back("Kendra-lord " + name(k) + " and trikona-lord " + name(t) + " in mutual aspect");
    }
  if (!reasons.empty()) out.push_back({"Raja Yoga", "raja", reasons, {}});

  // The loop above tests this pair as well, so this finding comes alongside a Raja Yoga rather
  // than in place of one.
  const int a = c.lordOfHouse(9), b = c.lordOfHouse(10);
  if (a != b) {
    if (c.sign[a] == c.sign[b])
      out.push_back({"Dharma-Karmadhipati",
                     "raja",
                     {"9th lord " + name(a) + " conjunct 10th lord " + name(b) + " in " + c.signName(a)},
                     {}});
    else if (c.mutualAspect(a, b))
      out.push_back({"Dharma-Karmadhipati",
                     "raja",
                     {"9th lord " + name(a) + " and 10th lord " + name(b) + " in mutual aspect"},
                     {}});
  }

  // One graha may rule two of these houses, so lords are kept unique to avoid repeating a name in
  // the reason. The list has at least the sixth lord, which makes front() valid.
  std::vector<int> lords;
  for (int h : {6, 8, 12}) {
    const int l = c.lordOfHouse(h);
    if (std::find(lords.begin(), lords.end(), l) == lords.end()) lords.push_back(l);
  }
  const int s = c.sign[lords.front()];
  const bool together = std::all_of(lords.begin(), lords.end(), [&](int l) { return c.sign[l] == s; });
  // The house is worked out from signs: lagna 3 and shared sign 10 give 8, which qualifies. Being
  // together elsewhere does not.
  const int h = signDistance(c.lagna, s);
  if (together && (h == 6 || h == 8 || h == 12)) {
    std::vector<std::string> names;
    for (int l : lords) names.push_back(name(l));
    out.push_back({"Vipareeta Raja Yoga",
                   "raja",
                   {"6th/8th/12th lords (" + joined(names) + ") conjunct in " + c.signName(lords.front()) + " (house " +
                    std::to_string(h) + ")"},
                   {}});
  }

  // Depends on dignity alone, without regard to house. If Venus itself rules the ninth, its one
  // dignity meets both conditions.
  const int ninth = c.lordOfHouse(9);
  if (c.strong(ninth) && c.strong(graha::Venus))
    out.push_back({"Lakshmi Yoga",
                   "raja",
                   {"9th lord " + name(ninth) + " " + c.dignity[ninth] + "; Venus " + c.dignity[graha::Venus]},
                   {}});
}

void dhana(const Context& c, std::vector<YogaFinding>& out) {
  // Needs two different lords in the same sign; unlike the raja rules, a mutual aspect does not
  // count here.
  const auto pair = [&](int h1, int h2, const char* yoga) {
    const int a = c.lordOfHouse(h1), b = c.lordOfHouse(h2);
    if (a != b && c.sign[a] == c.sign[b])
      out.push_back({yoga,
                     "dhana",
                     {ordinal(h1) + " lord " + name(a) + " conjunct " + ordinal(h2) + " lord " + name(b) + " in " +
                      c.signName(a)},
                     {}});
  };
  pair(2, 11, "Dhana Yoga (2-11)");
  pair(5, 9, "Dhana Yoga (5-9)");
  const auto upachaya = [&](int g) {
    const int h = c.house(g);
    return h == 3 || h == 6 || h == 10 || h == 11;
  };
  // All four must qualify; a single one outside houses 3, 6, 10 and 11 drops the yoga.
  if (upachaya(graha::Jupiter) && upachaya(graha::Venus) && upachaya(graha::Mercury) && upachaya(graha::Moon))
    out.push_back(
        {"Vasumati Yoga",
         "dhana",
         {"All natural benefics in upachayas from lagna: Jupiter (house " + std::to_string(c.house(graha::Jupiter)) +
          "), Venus (house " + std::to_string(c.house(graha::Venus)) + "), Mercury (house " +
          std::to_string(c.house(graha::Mercury)) + "), Moon (house " + std::to_string(c.house(graha::Moon)) + ")"},
         {}});
}

void special(const Context& c, const DivisionalChart* navamsa, std::vector<YogaFinding>& out) {
  // The navamsa chart is optional, and a null pointer skips just this test. All nine grahas are
  // compared, nodes included, and the matches share one finding.
  if (navamsa) {
    std::vector<std::string> reasons;
    for (int g = 0; g < 9; ++g)
      if (navamsa->planets[g].rashi.index == c.sign[g])
        reasons.push_back(name(g) + " in " + c.signName(g) + " in both D1 and D9");
    if (!reasons.empty()) out.push_back({"Vargottama", "special", reasons, {}});
  }
  // Depends on the lagna sign alone. A negative result means that lagna has none, and it must be
  // tested before being used as an index.
  const int yk = yogakarakaOf(c.lagna);
  if (yk >= 0)
    out.push_back({"Yogakaraka",
                   "special",
                   {name(yk) + " is Yogakaraka for " + c.chart.lagna.rashi.name + " lagna (in " + c.signName(yk) +
                    ", house " + std::to_string(c.house(yk)) + ")"},
                   {}});
}

// Gathers each ground for cancelling a debility, for the seven grahas before the nodes, into one
// finding. A graha can contribute several reasons, and the head text tells them apart.
void neechaBhanga(const Context& c, std::vector<YogaFinding>& out) {
  std::vector<std::string> reasons;
  const int moon = c.sign[graha::Moon];
  for (int g = 0; g < 7; ++g) {
    if (c.dignity[g] != "debilitated") continue;
    const std::string head = name(g) + " debilitated in " + c.signName(g) + "; ";
    // The lagna is tried first and the Moon just when that fails, so a helper in kendra from both
    // gives one reason.
    const auto kendraTests = [&](int d, const std::string& who) {
      if (kendra(c.house(d)))
        reasons.push_back(head + who + " " + name(d) + " in kendra from Lagna (house " + std::to_string(c.house(d)) +
                          ")");
      else if (const int n = signDistance(moon, c.sign[d]); kendra(n))
        reasons.push_back(head + who + " " + name(d) + " in kendra from Moon (" + ordinal(n) + " from Moon)");
    };
    const int dispositor = SIGN_LORDS[c.sign[g]];
    // The guards here and below keep a graha from cancelling its own debility.
    if (dispositor != g) kendraTests(dispositor, "dispositor");
    const int exaltLord = SIGN_LORDS[EXALTATION_SIGN[g]];
    if (exaltLord != g) kendraTests(exaltLord, "lord of exaltation rashi");
    // This loop runs over all nine indexes, so an exalted graha of any kind can help, unlike the
    // outer loop.
    for (int e = 0; e < 9; ++e) {
      if (e == g || c.dignity[e] != "exalted") continue;
      // Counted between chart houses: a helper in house 1 and a debilitated graha in house 10 give
      // (1 - 10 + 12) % 12 + 1 = 4, a kendra.
      const int n = ((c.house(e) - c.house(g) + 12) % 12) + 1;
      if (kendra(n))
        reasons.push_back(head + "exalted " + name(e) + " in " + ordinal(n) + " from " + name(g) + " (kendra)");
    }
    if (dispositor != g && c.aspectsHouse(dispositor, c.house(g)))
      reasons.push_back(head + "dispositor " + name(dispositor) + " aspects " + name(g));
  }
  if (!reasons.empty()) out.push_back({"Neecha Bhanga", "cancellation", reasons, {}});
}

// Either condition is enough, and both together give one finding with two reasons. The eleventh
// lord counts just in house 12, the second lord in 6, 8 or 12.
void daridra(const Context& c, std::vector<YogaFinding>& out) {
  std::vector<std::string> reasons;
  const int eleventh = c.lordOfHouse(11), second = c.lordOfHouse(2);
  if (c.house(eleventh) == 12) reasons.push_back("11th lord " + name(eleventh) + " in 12th house");
  const int h = c.house(second);
  if (h == 6 || h == 8 || h == 12)
    reasons.push_back("2nd lord " + name(second) + " in dusthana (house " + std::to_string(h) + ")");
  if (!reasons.empty()) out.push_back({"Daridra Yoga", "negative", reasons, {}});
}

}  // namespace

// Picks the graha that rules both a kendra and a trikona, other than through house 1. From sign 1,
// Saturn's signs 9 and 10 are houses 9 and 10; from sign 6 they are houses 4 and 5. Values outside
// the cases give -1.
int yogakarakaOf(int lagnaSign) {
  switch (lagnaSign) {
    case 1:
    case 6:
      return graha::Saturn;
    case 3:
    case 4:
      return graha::Mars;
    case 9:
    case 10:
      return graha::Venus;
    default:
      return -1;
  }
}

std::vector<YogaFinding> computeYogas(const RashiChart& chart, const YogaOptions& options) {
  // An unknown type throws before any work, so a misspelt filter is not mistaken for a chart
  // without yogas.
  for (const std::string& t : options.types)
    if (std::find(std::begin(YOGA_TYPES), std::end(YOGA_TYPES), t) == std::end(YOGA_TYPES))
      throw PanchangError(PanchangErrorCode::InvalidInput, "unknown yoga type \"" + t + "\"");
  const int lagna = chart.lagna.rashi.index;
  if (lagna < 0 || lagna > 11)
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        "lagna rashi must be integer in [0, 11], got " + runtime::numberToString(lagna));
  // The values follow the member order of Context, so reordering its fields means changing this
  // line too. The empty arrays are filled by the loop below.
  Context c{chart, lagna, {}, {}, computeAspects(chart, options.nodeAspects)};
  for (int g = 0; g < 9; ++g) {
    // Normalizing here lets detectors compare signs directly and use them as table indexes.
    c.sign[g] = ((chart.planets[g].rashi.index % 12) + 12) % 12;
    c.dignity[g] = std::string(computeDignity(GRAHA_NAMES[g], c.sign[g]));
  }
  std::vector<YogaFinding> all;
  mahapurusha(c, all);
  lunar(c, all);
  solar(c, all);
  raja(c, all);
  dhana(c, all);
  special(c, options.navamsa, all);
  neechaBhanga(c, all);
  daridra(c, all);
  // An empty filter means no filtering. Otherwise unwanted findings are erased in place, which
  // keeps the rest in detector order.
  if (options.types.empty()) return all;
  std::erase_if(all, [&](const YogaFinding& f) {
    return std::find(options.types.begin(), options.types.end(), f.type) == options.types.end();
  });
  return all;
}

}  // namespace kirav::engine
