#pragma once
// The study results as JSON, for `kirav study --json` and the workspace's events: slots as
// {"data", "error"} with exactly one of them null, instants as ISO texts.

#include <vector>

#include "kirav/jyotish/birth-facts.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::jyotish {

runtime::Json toJson(const ChalitResult& result);
runtime::Json toJson(const AnnualReturnsResult& result);
runtime::Json toJson(const engine::VimshottariStudy& study);
runtime::Json toJson(const OverviewStudies& studies);
runtime::Json toJson(const BirthFoundation& foundation);
runtime::Json toJson(const JyotishComparison& comparison);
runtime::Json toJson(const PartnerComparison& comparison);
runtime::Json toJson(const std::vector<BirthFact>& facts);
runtime::Json toJson(const engine::SelectedChart& chart);

}  // namespace kirav::jyotish
