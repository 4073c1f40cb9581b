#pragma once
// The card contexts of the workspace views: the personal views from a finished overview run,
// the pair views from a comparison, and the birth record card.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/jyotish/card-readers.hpp"
#include "kirav/jyotish/card-texts.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/profile.hpp"

namespace kirav::jyotish {

// --- the birth record card ---
inline constexpr std::string_view birthRecordBasis =
    "Calculated on this device from the person's locally stored birth profile.";
inline constexpr std::string_view birthRecordRetention =
    "Only derived chart factors, approximate age, and a coarse saved-location label are returned. Birth date, time, "
    "full place, and coordinates remain on this device.";
inline constexpr std::string_view birthRecordHelpfulTool =
    "Use one named study only for the method the reader asks about; use studyVimshottariDasha, studyCurrentTransits, "
    "and studySadeSati as separate timing studies for an open-ended future question.";
inline constexpr std::string_view birthRecordScope = "the derived natal factors in the on-device Vedic birth record";
extern const std::array<std::string_view, 8> birthRecordPrimary;
// The card context of a foundation (without display facts).
Json birthRecordCardContext(const BirthFoundation& foundation);
// The same with the profile's display facts, validated; nothing on any failure.
std::optional<Json> birthRecordStudyContext(const JyotishProfile& profile, const BirthFoundation& foundation,
                                            engine::Instant now);

// --- personal views ---
struct OverviewChatContexts {
  // View id -> context; a view whose study has no data (or fails the checks) maps to nothing.
  std::map<std::string, std::optional<Json>, std::less<>> contexts;
  std::optional<AnnualReturnDisplay> annual;
  std::optional<DashaSnapshot> dashaSnapshot, referenceSnapshot;
  std::optional<DailyMoonStudyData> dailyMoon;
};
// The views mangal, chalit, ashtakavarga, jaimini, kp, annual, dasha, dashaReference,
// sadeSati, transits and dailyMoon (only `view` when given).
OverviewChatContexts overviewChatContexts(const OverviewStudies& studies, const engine::RashiChart& d1,
                                          const JyotishProfile& profile,
                                          std::optional<std::string_view> view = std::nullopt);

// The annual-returns, jaimini-karakas and kp-cusps card contexts of an overview (nothing for a
// study without data), keyed by card id.
std::map<std::string, std::optional<Json>, std::less<>> advancedNatalStudyCards(const OverviewStudies& studies,
                                                                                std::string_view zone);

// --- pair views ---
struct PartnerFacts {
  std::string personalMoon, partnerMoon, personalLagna, partnerLagna, moonSignDistance, birthNakshatras;
};
struct PartnerStudyData {
  std::map<std::string, std::optional<Json>, std::less<>> contexts;  // mangal, ashtakoot, pathu, facts, signals
  std::optional<PartnerFacts> facts;
  std::vector<RelationshipSignal> signals;
};
// Contexts only when the comparison exists and was made in `order` (only `view` when given).
PartnerStudyData partnerStudyData(const JyotishComparison* comparison, PairingOrder order,
                                  const JyotishProfile& personal, engine::Instant now,
                                  std::optional<std::string_view> view = std::nullopt);

// The divisional-chart card context of a chart of a profile, with its display facts.
std::optional<Json> divisionalChartStudyContext(const JyotishProfile& profile, const BirthFoundation& foundation,
                                                std::string_view chartId, engine::Instant now);

}  // namespace kirav::jyotish
