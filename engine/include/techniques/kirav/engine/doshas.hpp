#pragma once
// Rule-based doshas of a D1 chart: Mangal Dosha with its cancellations, Pitru Dosha and
// Kaal Sarp. Every finding carries its reasons as texts; none carries a numeric strength.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

struct MangalReference {
  bool afflicted = false;
  int house = 1;  // Mars's house counted from the reference's sign
};

struct MangalDosha {
  bool afflicted = false;         // after cancellations
  std::string severity = "none";  // "none", "anshik" (1-2 references), "purna" (all three)
  MangalReference fromLagna, fromMoon, fromVenus;
  std::vector<std::string> cancellations;
};

struct PitruDosha {
  bool afflicted = false;
  std::vector<std::string> reasons;
};

struct KaalSarp {
  bool afflicted = false;
  std::optional<std::string> subtype;  // by Rahu's house, only when afflicted
  bool partial = false;                // six grahas on one side
  int rahuHouse = 1;
  int ketuHouse = 1;
};

// By Rahu's house 1..12.
inline constexpr std::array<std::string_view, 12> KAAL_SARP_SUBTYPES = {
    "anant",   "kulik",    "vasuki",      "shankhpal", "padma",    "mahapadma",
    "takshak", "karkotak", "shankhachud", "ghatak",    "vishdhar", "sheshnag"};

// "1st", "2nd", "3rd", "4th", ... "12th".
std::string ordinal(int n);

MangalDosha computeMangalDosha(const RashiChart& chart);
PitruDosha computePitruDosha(const RashiChart& chart);
KaalSarp computeKaalSarp(const RashiChart& chart);

}  // namespace kirav::engine
