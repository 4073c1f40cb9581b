#pragma once
// The Mangal Dosha labels of the study cards and the workspace.

#include <string>
#include <string_view>

#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/doshas.hpp"

namespace kirav::jyotish {

// "Recorded after checks", "No relevant factor" or "Cancelled by checks".
std::string statusLabel(const engine::MangalDosha& record);
// "Purna, all three", "Anshik, partial" or "None".
std::string severityLabel(std::string_view severity);
std::string describeStatus(const engine::MangalDosha& record);
// "Mars aspected by Jupiter (5th aspect)" -> "Jupiter's 5th aspect on Mars"; others unchanged.
std::string formatMangalCancellation(std::string_view text);
// The pair's cancellations, or both records (Vara first) with their houses and cancellations.
std::string describeMangalPair(const engine::PairMangal& pair);

}  // namespace kirav::jyotish
