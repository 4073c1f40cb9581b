#pragma once
// The catalogue of twenty-five named yogas read from a D1 chart (with the D9 for Vargottama),
// each finding with its reasons and, for the yogas that can break, the breaking test.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::engine {

inline constexpr std::string_view YOGA_TYPES[] = {"mahapurusha", "lunar",   "solar",        "raja",
                                                  "dhana",       "special", "cancellation", "negative"};

struct YogaBhanga {
  bool applies = false;
  std::vector<std::string> reasons;
};

struct YogaFinding {
  std::string name;
  std::string type;
  std::vector<std::string> reasons;
  std::optional<YogaBhanga> bhanga;  // mahapurusha yogas and Gajakesari only
};

struct YogaOptions {
  std::vector<std::string> types;            // empty: every type
  std::string_view nodeAspects = "7-only";   // as computeAspects
  const DivisionalChart* navamsa = nullptr;  // needed only for Vargottama
};

// Findings in catalogue order. INVALID_INPUT "unknown yoga type \"{type}\"" and "lagna rashi
// must be integer in [0, 11], got {value}"; a bad nodeAspects fails as computeAspects does.
std::vector<YogaFinding> computeYogas(const RashiChart& chart, const YogaOptions& options = {});

// Yogakaraka graha index of a lagna sign, or -1.
int yogakarakaOf(int lagnaSign);

}  // namespace kirav::engine
