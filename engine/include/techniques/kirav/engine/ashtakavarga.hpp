#pragma once
// Ashtakavarga: the bindu tables of the seven grahas (bhinnashtaka), their sign-by-sign sum
// (sarvashtaka), and the trikona and ekadhipatya reductions.

#include <array>
#include <optional>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

// Row g, column c (Sun..Saturn, then the lagna): the houses counted from the contributor's
// sign (its own sign = 1) that receive one bindu. Zero ends a list.
extern const std::array<std::array<std::array<int, 12>, 8>, 7> ASHTAKAVARGA_CONTRIBUTIONS;

using SignCounts = std::array<int, 12>;  // Mesha first

struct AshtakavargaTables {
  SignCounts sarvashtaka{};
  std::array<SignCounts, 7> bhinnashtaka{};  // Sun..Saturn
};

struct AshtakavargaResult {
  SignCounts sarvashtaka{};
  std::array<SignCounts, 7> bhinnashtaka{};
  std::optional<AshtakavargaTables> reduced;  // only when reductions were asked for
};

struct AshtakavargaOptions {
  bool reductions = false;
};

// Contributors: the lagna's sign and the D1 signs of the seven grahas (never the nodes).
AshtakavargaResult computeAshtakavarga(const RashiChart& chart, const AshtakavargaOptions& options = {});

// The contributor signs (Sun..Saturn, lagna) walked through the table.
std::array<SignCounts, 7> bhinnashtakaOf(const std::array<int, 8>& contributorSigns);
// Trikona then ekadhipatya on one row; `occupied[s]` when one of the seven grahas is in s.
SignCounts reduceBhinnashtaka(const SignCounts& row, const std::array<bool, 12>& occupied);
SignCounts trikonaReduction(const SignCounts& row);
SignCounts ekadhipatyaReduction(const SignCounts& row, const std::array<bool, 12>& occupied);

}  // namespace kirav::engine
