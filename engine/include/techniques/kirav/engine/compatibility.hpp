#pragma once
// Matching a Vara (the boy, always the first argument) with a Vadhu (the girl): Ashtakoot
// (eight scored koots, 36 points), Pathu Porutham (ten pass/fail checks with vetoes) and the
// pair Mangal Dosha check; then the refined forms the study layer shows, and the weighted
// comparison index that summarises the three methods.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/doshas.hpp"

namespace kirav::engine {

// One person's Moon-based matching input. Numbers stay doubles so that a fraction from outside
// is reported, not truncated.
struct MatchingInput {
  double rashi = 0;      // Moon sign 0..11
  double nakshatra = 0;  // Moon nakshatra 0..26
  std::optional<double> lagnaRashi;
  std::optional<double> navamsaRashi;
  std::optional<double> nakshatraPada;  // 1..4
  std::optional<double> degreeInRashi;  // [0, 30), read by the refined Vashya only
};

struct Koot {
  std::string name;
  double score = 0;
  double maxScore = 0;
  std::string description;
};

struct AshtakootResult {
  double totalScore = 0;
  std::vector<Koot> koots;  // Varna, Vashya, Tara, Yoni, Graha Maitri, Gana, Bhakoot, Nadi
  std::vector<std::string> cancellations;
};

struct Porutham {
  std::string name;
  bool passes = false;
  std::string description;
  bool veto = false;  // a failing check that vetoes the match
};

struct PathuPoruthamResult {
  int totalPasses = 0;
  std::optional<bool> recommended;  // absent in the published refined form
  std::vector<Porutham> poruthams;  // Dina, Gana, Mahendra, SthreeDeergha, Yoni, Rashi,
                                    // Rashyathipathi, Vasya, Rajju, Vedha
};

struct PairMangal {
  MangalDosha boy, girl;
  bool afflicted = false;
  std::vector<std::string> cancellations;
  std::string description;
};

struct AshtakootOptions {
  bool ganaCancellation = false;
};

// Engine forms. RangeError "boy.rashi must be integer in [0, 11], got 12" and the like for
// bad inputs (rashi, nakshatra, lagnaRashi, navamsaRashi, nakshatraPada).
AshtakootResult computeAshtakoot(const MatchingInput& boy, const MatchingInput& girl,
                                 const AshtakootOptions& options = {});
PathuPoruthamResult computePathuPorutham(const MatchingInput& boy, const MatchingInput& girl);
PairMangal computeMangalCompatibility(const RashiChart& boy, const RashiChart& girl);

// Points of the Vashya table for two categories given by sign; public for the refined form.
double vashyaPoints(int boySign, int girlSign);
// The Vashya category of a sign (0 quadruped, 1 human, 2 water, 3 wild, 4 insect) and the
// Vashya koot of two categories, for the study layer's half-sign rule.
int vashyaCategory(int sign);
Koot vashyaKootOf(int boyCategory, int girlCategory);

// The comparison of two charts as the study layer shows it.
struct RelationshipMatching {
  AshtakootResult ashtakoot;
  PairMangal mangal;
  PathuPoruthamResult pathuPorutham;  // recommended absent
};

struct ComparisonAxes {
  int ashtakoot = 0, pathuPorutham = 0, mangal = 0;
};
struct FactorAxis {
  std::string axis, label, source;
  int value = 0;
};
struct ComparisonIndex {
  ComparisonAxes axes;
  std::vector<FactorAxis> factorAxes;
  int score = 0;
};
struct ComparisonFactor {
  std::string axis, label, source;
  int vara = 0, vadhu = 0;
};

struct ComparisonWeight {
  std::string_view label, source, weight, rationale;
};
extern const std::array<ComparisonWeight, 3> relationshipComparisonWeightLabels;

inline constexpr std::string_view kVaraViewLabel = "Vara \u2192 Vadhu";
inline constexpr std::string_view kVadhuViewLabel = "Vadhu \u2192 Vara";
inline constexpr std::string_view kReverseComparisonUnavailable = "Reverse comparison unavailable";

// mangalFirstRole "vara" (default) or "vadhu": the role the boy's Mangal axes are named by.
ComparisonIndex relationshipComparisonIndex(const RelationshipMatching& matching,
                                            std::string_view mangalFirstRole = "vara");
std::vector<ComparisonFactor> relationshipComparisonFactors(const ComparisonIndex& vara, const ComparisonIndex& vadhu);
// "N/100" from both views, or the unavailable text without the Vadhu view.
std::string comparisonHeadline(int varaScore, std::optional<int> vadhuScore);

}  // namespace kirav::engine
