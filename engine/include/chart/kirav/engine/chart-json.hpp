#pragma once
// The chart layer's records as JSON with the records' field names, in their order; instants
// of the periods as ISO texts.

#include <nlohmann/json.hpp>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::engine {

nlohmann::ordered_json toJson(const RashiRef& r);
nlohmann::ordered_json toJson(const LagnaPoint& p);
nlohmann::ordered_json toJson(const HouseTable& t);
nlohmann::ordered_json toJson(const GrahaPosition& p);
nlohmann::ordered_json toJson(const PlanetaryPositions& p);
nlohmann::ordered_json toJson(const ChartPlanet& p);
nlohmann::ordered_json toJson(const RashiChart& c);
nlohmann::ordered_json toJson(const DivisionalChart& chart);
nlohmann::ordered_json toJson(const DashaPeriod& p);
nlohmann::ordered_json toJson(const MahaDasha& m);
nlohmann::ordered_json toJson(const DashaResult& r);
nlohmann::ordered_json toJson(const YoginiResult& r);
nlohmann::ordered_json toJson(const CharaResult& r);
nlohmann::ordered_json toJson(const NarayanResult& r);

}  // namespace kirav::engine
