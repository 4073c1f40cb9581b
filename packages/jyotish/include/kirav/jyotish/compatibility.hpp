#pragma once
// The study layer's matching forms, with the half-sign Vashya, the Nadi pada exception and
// the extended Vedha.

#include "kirav/engine/compatibility.hpp"

namespace kirav::jyotish {

// rashi, degree, nakshatra (floor(3 lambda / 40)) and pada of the chart's Moon.
engine::MatchingInput matchingMoon(const engine::RashiChart& chart);
// RangeError "Moon degree must be in [0, 30)" when a degree is given outside it.
engine::AshtakootResult computeAshtakoot(const engine::MatchingInput& boy, const engine::MatchingInput& girl);
engine::PathuPoruthamResult computePathuPorutham(const engine::MatchingInput& boy, const engine::MatchingInput& girl);
// Refined with `recommended` kept (the published form drops it).
engine::PathuPoruthamResult computeRefinedPathuPorutham(const engine::MatchingInput& boy,
                                                        const engine::MatchingInput& girl);
engine::RelationshipMatching computeRelationshipMatching(const engine::RashiChart& boy, const engine::RashiChart& girl);

}  // namespace kirav::jyotish
