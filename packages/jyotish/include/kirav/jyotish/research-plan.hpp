#pragma once
// Research plans: the search queries a chart's placements give the assistant's knowledge
// research (one per house and sign of each graha, one per conjunction), in English sign
// names, prefixed with the chart's label for any chart but D1.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::jyotish {

// Index 0 is empty; then "first" .. "twelfth".
extern const std::array<std::string_view, 13> houseOrdinalNames;
// "seventh" for 7; digits for a number without a name.
std::string houseWord(int house);
// "Aries" .. "Pisces".
extern const std::array<std::string_view, 12> indexedSignNames;
// "Mesha" .. "Meena".
extern const std::array<std::string_view, 12> rashiOrder;
// A rashi name (any case) as its English sign; an English sign (any case) in its canonical
// spelling; anything else unchanged.
std::string jyotishSignSearchTerm(std::string_view name);
// The index 0..11 of a rashi or English sign name (any case), or nothing.
std::optional<int> signIndexOf(std::string_view name);
// "Sun" .. "Ketu".
extern const std::array<std::string_view, 9> grahaOrder;

struct ResearchPosition {
  std::string planet;
  std::string sign;  // a rashi or English sign name
  int house = 1;
  bool retrograde = false;
};
struct ResearchQuery {
  std::string facet;  // "house", "sign" or "conjunction"
  std::string planet;
  std::optional<std::string> withPlanet;
  std::string query;
};
struct ResearchConjunction {
  ResearchPosition planet, withPlanet;  // signs in English
};
struct ChartResearchPlan {
  std::vector<ResearchPosition> positions;  // normalised, first of each graha, graha order kept as given
  std::vector<ResearchQuery> queries;       // house and sign per position, then conjunctions
  std::vector<ResearchConjunction> conjunctions;
};
// Whether queries of a chart label carry it as a prefix: every label but "D1" and "D1 ...".
bool chartLabelPrefixes(std::string_view chart);
ChartResearchPlan chartResearchPlan(const std::vector<ResearchPosition>& positions, std::string_view chart = "D1");

}  // namespace kirav::jyotish
