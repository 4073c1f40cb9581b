#pragma once
// Divisional charts (vargas): the seven engine vargas computed from a fresh chart base, the
// eight derived from a D1 chart by one generic division rule, the chart catalogue with its
// texts, and the readings shared by every chart (whole-sign houses, highlights).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

struct DivisionalChart {
  std::string divisional;  // "D2" .. "D60"
  RashiRef lagnaRashi;
  std::array<ChartPlanet, 9> planets;  // chart order; house = whole signs from the varga lagna
};

// A longitude mapped into a varga: its sign, the position inside it (0 <= degree < 30) and
// the varga longitude 30 * sign + degree, whose sign is always `sign`.
struct VargaPlace {
  int sign = 0;
  double degree = 0;
  double longitude = 0;
};

inline constexpr std::array<std::string_view, 7> ENGINE_DIVISIONAL_IDS = {"D2", "D3", "D7", "D9", "D10", "D12", "D30"};
inline constexpr std::array<std::string_view, 8> additionalDivisionalIds = {"D4",  "D16", "D20", "D24",
                                                                            "D27", "D40", "D45", "D60"};

// Engine vargas. INVALID_INPUT "unknown divisional \"{id}\"; expected one of D2, D3, D7, D9,
// D10, D12, D30" for any other id.
VargaPlace engineVargaPlace(std::string_view id, double siderealLongitude);
DivisionalChart divisionalChartOf(const ChartBase& base, std::string_view id);
DivisionalChart computeDivisionalChart(Instant t, const GeoLocation& location, std::string_view id,
                                       const ChartOptions& options = {});
DivisionalChart computeNavamsa(Instant t, const GeoLocation& location, const ChartOptions& options = {});

// Derived vargas: n parts per sign, a step and a start sign per natal sign.
VargaPlace additionalVargaPlace(std::string_view id, double siderealLongitude);
DivisionalChart computeAdditionalDivisionalChart(const RashiChart& d1, std::string_view id);

struct VargaDefinition {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view introduction;
  std::string_view reference;
};
// The sixteen charts, D1 first.
extern const std::array<VargaDefinition, 16> jyotishVargaDefinitions;
const VargaDefinition* findVargaDefinition(std::string_view id);

// The options every study chart is computed with.
inline constexpr ChartOptions chartOptions{"lahiri", "en", "mean", "whole-sign"};

struct BirthMoment {
  Instant birthInstant = 0;
  double latitude = 0;
  double longitude = 0;
};
using SelectedChart = std::variant<std::shared_ptr<const RashiChart>, DivisionalChart>;
// "D1": the given chart itself (the same object), or a fresh one; the derived ids come from
// that D1; the engine ids are always computed afresh. An id outside the catalogue raises
// INVALID_INPUT.
SelectedChart computeSelectedJyotishChart(const BirthMoment& birth, std::string_view id,
                                          std::shared_ptr<const RashiChart> d1 = nullptr);

// The D1 lagna's sign or the divisional chart's lagnaRashi.
RashiRef getChartLagnaRashi(const RashiChart& chart);
RashiRef getChartLagnaRashi(const DivisionalChart& chart);

struct WholeSignHouse {
  int house = 1;
  bool isLagna = false;
  std::vector<ChartPlanet> planets;  // the placements whose house equals it, chart order
  RashiRef rashi;                    // name from rashiNames
};
std::array<WholeSignHouse, 12> getWholeSignHouses(const RashiChart& chart);
std::array<WholeSignHouse, 12> getWholeSignHouses(const DivisionalChart& chart);

struct ChartHighlights {
  std::optional<ChartPlanet> lagnaLord;
  std::optional<std::vector<std::string>> sameSignAsD1;  // non-D1 charts when D1 is given
};
ChartHighlights getChartHighlights(const RashiChart& chart);
ChartHighlights getChartHighlights(const DivisionalChart& chart, const RashiChart* d1 = nullptr);

}  // namespace kirav::engine
