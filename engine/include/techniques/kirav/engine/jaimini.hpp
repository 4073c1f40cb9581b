#pragma once
// Jaimini techniques on a D1 chart: chara karakas (seven or eight), arudha padas and argala.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

// Karaka name -> graha name, in karaka order.
using KarakaAssignment = std::vector<std::pair<std::string, std::string>>;

struct JaiminiKarakaOptions {
  std::string_view variant = "7";  // "8-jaimini" for the eight-karaka scheme
};
// By degree within the sign, highest first; Rahu joins the eight-karaka scheme with 30 minus
// its degree. Equal degrees keep chart order.
KarakaAssignment computeJaiminiKarakas(const RashiChart& chart, const JaiminiKarakaOptions& options = {});

struct ArudhaEntry {
  int bhava = 1;        // 1..12
  int arudhaRashi = 0;  // 0..11
  std::string arudhaRashiName;
  std::string arudhaLord;
};
// INVALID_INPUT "lagna rashi must be a non-negative integer, got {value}" for a bad lagna.
std::vector<ArudhaEntry> computeArudhas(const RashiChart& chart, std::string_view language = "en");

struct TrikonaArgala {
  std::vector<ChartPlanet> sources, virodhakas;
};
struct ArgalaEntry {
  int bhava = 1;
  std::vector<ChartPlanet> argala;        // in the 2nd, 4th, 11th from the bhava
  std::vector<ChartPlanet> virodhargala;  // in the 3rd, 10th, 12th
  std::optional<TrikonaArgala> trikona;   // 5th and 9th, when asked for
};
struct ArgalaOptions {
  bool includeTrikonargala = false;
};
std::vector<ArgalaEntry> computeArgala(const RashiChart& chart, const ArgalaOptions& options = {});

}  // namespace kirav::engine
