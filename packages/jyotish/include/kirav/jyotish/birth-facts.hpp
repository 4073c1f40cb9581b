#pragma once
// What the "details" view shows of a birth: the chart chosen on the divisional chart sheet and
// the list of birth facts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/profile.hpp"

namespace kirav::jyotish {

// computeSelectedJyotishChart for the profile's birth (chartOptions), reusing the given D1;
// nothing when the record or the computation fails.
std::optional<engine::SelectedChart> calculateSelectedChart(const JyotishProfile& profile,
                                                            std::shared_ptr<const engine::RashiChart> d1,
                                                            std::string_view chartId);

// The sheet's choices "D1 Rashi" ... "D60 Shashtiamsa" in catalogue order, and a chart's title
// on it (": Vara" or ": Vadhu" appended for the partner's record).
struct ChartChoice {
  std::string id;
  std::string label;
};
std::vector<ChartChoice> divisionalChartChoices();
std::string chartSheetTitle(std::string_view chartId, std::optional<std::string_view> partnerRole = std::nullopt);

struct BirthFact {
  std::string id;  // "birth-date" ...: the messages "jyotish.fact.<id>.label" and ".detail"
  std::string label;
  std::string value;  // "Unavailable" when its input is missing
  std::string detail;
};
// The fifteen facts from "Birth date" to "Lagna", in order.
std::vector<BirthFact> birthRecordFacts(const JyotishProfile* profile, const JyotishBirthTexts* formattedBirth,
                                        const BirthPanchang* panchang, const engine::RashiChart* chart);

}  // namespace kirav::jyotish
