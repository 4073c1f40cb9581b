/*
 * Turns chart positions into search queries about where each graha stands. chartResearchPlan first
 * filters the positions and brings their signs to English names, then writes a house and a sign
 * query per graha, then a conjunction query per pair sharing a sign. The name tables and lookups
 * here serve that plan and are open to other code as well.
 */
#include "kirav/jyotish/research-plan.hpp"

#include <algorithm>

namespace kirav::jyotish {

// The empty first entry lets a house number be the index directly: entry 7 is "seventh".
const std::array<std::string_view, 13> houseOrdinalNames = {"",      "first",    "second",  "third",  "fourth",
                                                            "fifth", "sixth",    "seventh", "eighth", "ninth",
                                                            "tenth", "eleventh", "twelfth"};
const std::array<std::string_view, 12> indexedSignNames = {"Aries",       "Taurus",    "Gemini",   "Cancer",
                                                           "Leo",         "Virgo",     "Libra",    "Scorpio",
                                                           "Sagittarius", "Capricorn", "Aquarius", "Pisces"};
// Must stay in the same order as indexedSignNames, because signIndexOf returns one index for both
// tables: "Karka" and "Cancer" both give 3.
const std::array<std::string_view, 12> rashiOrder = {"Mesha", "Vrishabha", "Mithuna", "Karka",  "Simha",  "Kanya",
                                                     "Tula",  "Vrischika", "Dhanus",  "Makara", "Kumbha", "Meena"};
const std::array<std::string_view, 9> grahaOrder = {"Sun",   "Moon",   "Mars", "Mercury", "Jupiter",
                                                    "Venus", "Saturn", "Rahu", "Ketu"};

namespace {
// Folds ASCII letters only. The length check first keeps b[i] in range.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
bool isGraha(std::string_view p) { return std::find(grahaOrder.begin(), grahaOrder.end(), p) != grahaOrder.end(); }
}  // namespace

std::string houseWord(int house) {
  // The range check guards the array index; a number outside it comes back as digits, so 13 gives
  // "13".
  if (house >= 1 && house <= 12) return std::string(houseOrdinalNames[house]);
  return std::to_string(house);
}

std::optional<int> signIndexOf(std::string_view name) {
  for (int i = 0; i < 12; ++i)
    if (sameIgnoringCase(name, rashiOrder[i]) || sameIgnoringCase(name, indexedSignNames[i])) return i;
  return std::nullopt;
}

std::string jyotishSignSearchTerm(std::string_view name) {
  // "Mithuna" gives index 2 and so "Gemini"; an unknown name is returned unchanged.
  if (const auto i = signIndexOf(name)) return std::string(indexedSignNames[*i]);
  return std::string(name);
}

bool chartLabelPrefixes(std::string_view chart) {
  // "D1" and "D1 Rashi" need no prefix, but "D10" does, since its third character is not a space.
  // The size test must come before chart[2] is read.
  return !(chart.starts_with("D1") && (chart.size() == 2 || chart[2] == ' '));
}

ChartResearchPlan chartResearchPlan(const std::vector<ResearchPosition>& positions, std::string_view chart) {
  ChartResearchPlan plan;
  for (const auto& p : positions) {
    // Graha names must match exactly, while sign names match in any letter case.
    if (!isGraha(p.planet) || !signIndexOf(p.sign) || p.house < 1 || p.house > 12) continue;
    // When a graha occurs twice, the first usable position wins.
    if (std::any_of(plan.positions.begin(), plan.positions.end(), [&](const auto& q) { return q.planet == p.planet; }))
      continue;
    plan.positions.push_back({p.planet, jyotishSignSearchTerm(p.sign), p.house, p.retrograde});
  }
  const std::string prefix = chartLabelPrefixes(chart) ? std::string(chart) + " " : "";
  for (const auto& p : plan.positions) {
    // For chart "D9" with Mars in house 7 this gives "D9 Mars seventh house".
    plan.queries.push_back({"house", p.planet, std::nullopt, prefix + p.planet + " " + houseWord(p.house) + " house"});
    plan.queries.push_back({"sign", p.planet, std::nullopt, prefix + p.planet + " " + p.sign});
  }
  // Pairs in graha order, whatever order the positions came in.
  std::vector<const ResearchPosition*> ordered;
  // The pointers stay valid because plan.positions no longer changes after the first loop.
  for (auto g : grahaOrder)
    for (const auto& p : plan.positions)
      if (p.planet == g) ordered.push_back(&p);
  // Starting j after i gives each pair once: three grahas in one sign make three conjunctions.
  // Comparing signs as text works because they were all brought to English names above.
  for (std::size_t i = 0; i < ordered.size(); ++i)
    for (std::size_t j = i + 1; j < ordered.size(); ++j)
      if (ordered[i]->sign == ordered[j]->sign) {
        plan.queries.push_back({"conjunction", ordered[i]->planet, ordered[j]->planet,
                                prefix + ordered[i]->planet + " " + ordered[j]->planet + " conjunction"});
        plan.conjunctions.push_back({*ordered[i], *ordered[j]});
      }
  return plan;
}

}  // namespace kirav::jyotish
