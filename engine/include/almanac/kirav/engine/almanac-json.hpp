#pragma once
// The almanac's records as JSON, fields in the records' order, instants as integer
// milliseconds: what `kirav --json` prints and the page receives.

#include <nlohmann/json.hpp>

#include "kirav/engine/almanac-month.hpp"
#include "kirav/engine/hindu-calendar.hpp"
#include "kirav/engine/muhurta-rules.hpp"
#include "kirav/engine/panchang.hpp"

namespace kirav::engine {

nlohmann::ordered_json toJson(const DailyPanchang& day);
nlohmann::ordered_json toJson(const InstantPanchang& instant);
nlohmann::ordered_json toJson(const DailyCalendar& calendar);
nlohmann::ordered_json toJson(const HinduDate& date);
nlohmann::ordered_json toJson(const MuhurtaScore& score);
nlohmann::ordered_json toJson(const MonthGrid& grid);
nlohmann::ordered_json toJson(const FestivalList& list);
nlohmann::ordered_json toJson(const std::vector<FestivalRegionInfo>& regions);

}  // namespace kirav::engine
