#pragma once
// What `kirav chart --show` adds to the natal chart: the Jaimini chara karakas (seven and
// eight), arudha padas and argala, and the upagrahas, as sections of text or JSON members.

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "command.hpp"
#include "kirav/engine/chart.hpp"

namespace kirav::cli {

struct ChartTechniques {
  bool karakas = false, arudhas = false, argala = false, upagrahas = false;
  bool any() const { return karakas || arudhas || argala || upagrahas; }
};

// --show: a comma-separated list of karakas, arudhas, argala, upagrahas or all. UsageError
// for an unknown name, or when `varga` is not D1 (the techniques read the natal chart).
ChartTechniques readChartTechniques(const Options& o, const std::string& varga);

// The members "karakas" {seven, eight}, "arudhas", "argala" and "upagrahas" (null where the
// birth day has no sunrise or sunset) appended to the chart record.
void addChartTechniquesJson(nlohmann::ordered_json& chart, const ChartTechniques& shown, const engine::RashiChart& d1,
                            const engine::ChartBase& base);

// The same as text sections, each after a blank line.
void printChartTechniques(std::ostream& out, const ChartTechniques& shown, const engine::RashiChart& d1,
                          const engine::ChartBase& base);

}  // namespace kirav::cli
