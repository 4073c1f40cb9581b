/*
 * Declares the conversions from computed studies to card JSON, together with the typed display
 * structs that some of them pass through. Engine results go in by reference or pointer, instants
 * are put into words with the help of a zone name, and a card comes out as Json or as an optional
 * that may be empty. The card readers accept only the exact wording of the builders, so a format
 * changed on the Vimshottari or daily Moon side has to be changed in the readers as well.
 */
#pragma once
// The card builders: each study result becomes the result fields of its catalogued card, in
// fixed text formats, because the same texts are shown in the workspace, read by the
// assistant and, for the Vimshottari cards, read back for display. Dates are study date
// labels in the profile's zone; "Unavailable" stands for a missing instant.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/sade-sati.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/jyotish/annual-returns.hpp"
#include "kirav/jyotish/catalog.hpp"
#include "kirav/jyotish/chalit.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/natal-studies.hpp"
#include "kirav/jyotish/study-slot.hpp"

namespace kirav::jyotish {

// Half-open intervals give a shared instant to one period only: when one period ends at the moment
// the next starts, that moment belongs to the next.
inline constexpr std::string_view vimshottariStudyBasis =
    "Lahiri; birth-Moon Nakshatra; 365.25-day year. Intervals include their start and exclude their end. The birth "
    "interval may show only its remaining balance.";
// With the 365.25-day year the 120-year allocation comes to 43,830 days, which is why dates drift
// against calendar anniversaries.
inline constexpr std::string_view vimshottariReferenceBasis =
    "120-year allocation, not a lifespan forecast. Gray periods precede birth; the birth-crossing sub-period retains "
    "its remaining balance. Dates include their start and exclude their end; 365.25-day year.";
inline constexpr std::string_view sadeSatiStudyBasis =
    "Lahiri Saturn arc from the natal Moon sign; exact crossings can change with retrograde motion.";
// Sade Sati, transits and Ashtakavarga name Lahiri in their basis texts, so degrees on this card
// are not directly comparable with theirs.
inline constexpr std::string_view kpCuspsStudyBasis = "Krishnamurti ayanamsa with Placidus KP cusps.";
inline constexpr std::string_view transitStudyBasis = "Lahiri positions by whole sign from natal Lagna.";
inline constexpr std::string_view ashtakavargaStudyBasis =
    "Lahiri Ashtakavarga. Planetary rows are before reduction; Sarvashtakavarga totals are labelled before and after "
    "Sodhana. Never compare reduced values with unreduced thresholds.";
// Halfway is measured along the circle: consecutive centres at 350 and 20 degrees have their
// boundary at 5, past the zero point. A planet exactly on a boundary belongs to the house that
// starts there.
inline constexpr std::string_view bhavaChalitStudyBasis =
    "Sripati houses from Velmora; boundaries are halfway between consecutive centres. Signs and planetary longitudes "
    "remain those of D1. Longitudes are absolute zodiac degrees, with 0 degrees at Aries. Boundaries include their "
    "start and exclude their end.";
inline constexpr std::string_view annualReturnStudyBasis = "Calculated locally from the saved birth profile.";

inline constexpr std::string_view kNoActivePeriod = "No active period within the calculated sequence";
inline constexpr std::string_view kIncompleteAnnualStudy = "Incomplete annual return study.";
inline constexpr std::string_view kInconsistentAnnualCycle = "Inconsistent annual return cycle.";
inline constexpr std::string_view kInvalidTransitRashi = "Invalid transit Rashi index.";

// The length is part of the type, so a definition with more names than this does not compile.
extern const std::array<std::string_view, 12> ashtakavargaSigns;
extern const std::array<std::string_view, 7> ashtakavargaPlanets;

// "You as Vara" / "Partner as Vara".
std::string pairingOrderText(PairingOrder order);
std::string ashtakootFactorScope(std::string_view name);
std::string pathuPoruthamFactorScope(std::string_view name);
// "st", "nd", "rd" or "th".
std::string ordinalSuffix(int n);

// Divisional chart (a D1 chart or a varga).
Json divisionalChartDetails(const engine::SelectedChart& chart, const engine::VargaDefinition& entry,
                            const engine::RashiChart* d1 = nullptr);

// Daily Moon.
struct DailyMoonWindow {
  std::string label, start;
  // Empty when the window has no end to show; test it before use.
  std::optional<std::string> end;
  bool operator==(const DailyMoonWindow&) const = default;
};
struct DailyMoonDisplay {
  std::string calendarDate, calendarLabel, tithi, tithiPaksha, vara, varaEnglishName, nakshatra, yoga, karana,
      karanaType, chandraMasa, dayMoonRashi, chandraBalam, tarabala, tarabalaEnglishName, anandadiYoga;
  // Both count from 1, and the reader's results must stay within 1 to 12 for the house and 1 to 4
  // for the pada.
  int houseFromNatalMoon = 1, nakshatraPada = 1;
  std::vector<std::string> markers;
  std::vector<DailyMoonWindow> cautionWindows, muhurtaWindows;
  // Compares every member, including the order of markers and windows, so a display read back
  // equals the built one only when all texts match.
  bool operator==(const DailyMoonDisplay&) const = default;
};
// Holds the card and its typed display side by side, so a caller with this value need not parse
// the card again.
struct DailyMoonStudyData {
  Json card;  // the daily-moon-study result
  engine::Instant replayAsOf = 0;
  DailyMoonDisplay display;
};
std::optional<DailyMoonStudyData> dailyMoonStudyData(const engine::DailyPanchang& panchang);
// The details of a daily Moon card read back; nothing on any deviation.
std::optional<DailyMoonDisplay> dailyMoonStudyDisplay(const Json& details);

Json mangalDoshaStudyCard(const engine::MangalDosha& record);

// Vimshottari.
Json vimshottariStudyFacts(const engine::VimshottariStudy* study, std::string_view zone,
                           const engine::RashiChart& chart, std::optional<std::string> status = std::nullopt);
Json vimshottariStudyCard(const engine::VimshottariStudy* study, std::string_view zone, const engine::RashiChart& chart,
                          std::optional<std::string> status = std::nullopt);
// The study is a reference here, unlike the pointer in the two functions before it, so it must
// exist before the call.
Json vimshottariReferenceStudyCard(const engine::VimshottariStudy& study, std::string_view zone);

// Sade Sati.
struct SadeSatiStudyInput {
  engine::Instant asOf = 0;
  StudySlot<engine::SadeSatiStudy> sadeSati;
};
// May give nothing, unlike transitStudyCard, so the result has to be tested before it is used.
std::optional<Json> sadeSatiStudyCard(const SadeSatiStudyInput& input, std::string_view zone);
std::string sadeSatiTitle(const engine::SadeSatiStudy* study);
// One phase can own several intervals, because retrograde motion can carry Saturn back across a
// sign boundary; the range is a single text beside that list.
struct SadeSatiPhaseDisplay {
  int phase = 1;
  std::string range;
  bool retrogradeReturn = false;
  std::vector<std::string> intervals;
};
struct SadeSatiDisplay {
  std::string arcStart, arcEnd, nextArc;
  std::vector<SadeSatiPhaseDisplay> phases;
};
SadeSatiDisplay sadeSatiDisplayData(const engine::SadeSatiStudy& study, std::string_view zone);

// Transits.
struct TransitStudyInput {
  engine::Instant asOf = 0;
  // Not owned: the chart must stay alive for as long as this input is used, and it is null until
  // the caller sets it.
  const engine::RashiChart* chart = nullptr;  // natal D1
  StudySlot<engine::PlanetaryPositions> data;
  std::string location;  // the profile's saved location
  std::string timezone;
};
Json transitStudyCard(const TransitStudyInput& input);
struct TransitDisplayRow {
  std::string planet, rashi;
  // Whole-sign count from the natal Lagna, whose own sign is house 1: with the Lagna in the fourth
  // sign, a planet in the first sign is in house 10.
  int house = 1;
  std::string degreeLabel;
  bool isRetrograde = false;
};
// The sign alone is enough for the Lagna, since whole-sign houses do not depend on its degree.
std::vector<TransitDisplayRow> transitDisplayData(const engine::PlanetaryPositions& positions, int natalLagnaSign);

// The default contains a word that filterResearchQueries drops in any case, so a query carrying it
// is discarded; a replacement text without such a word would pass the filter.
Json ashtakavargaStudyCard(const engine::AshtakavargaResult* result, std::string_view unavailable = "Unavailable");
// Both arguments have the same type, so swapping the seven and eight karaka assignments still
// compiles.
Json jaiminiKarakasStudyCard(const engine::KarakaAssignment& seven, const engine::KarakaAssignment& eight);
Json kpCuspsStudyCard(const KpCusps& cusps);
Json bhavaChalitStudyCard(const ChalitResult& chalit);

// Annual returns.
struct AnnualCycleDisplay {
  int cycle = 1;
  std::string year, solarReturn, yearLord, solarLagna, tithiReturn;
  int tithi = 1;
  std::string tithiLagna;
};
struct AnnualReturnDisplay {
  int cycle = 1;
  std::string asOf;
  // The calculated result lists the current cycle and then the next eight, so a current cycle of
  // 30 runs on to 38.
  std::vector<AnnualCycleDisplay> cycles;
  engine::PeriodProgress progress;
};
AnnualReturnDisplay annualReturnDisplayData(const AnnualReturnsResult& result, engine::Instant at,
                                            std::string_view zone);
// Takes the display and the result it came from; both must describe the same cycles, so do not mix
// values from two calculations.
std::optional<Json> annualReturnDisplayCard(const AnnualReturnDisplay& display, const AnnualReturnsResult& result);
std::optional<Json> annualReturnStudyCard(const AnnualReturnsResult* result, engine::Instant at, std::string_view zone);

// Pair cards.
std::string ashtakootFactorSummary(const engine::Koot& koot);
std::optional<Json> ashtakootStudyCard(const engine::AshtakootResult* result, PairingOrder order);
std::optional<Json> pathuPoruthamStudyCard(const engine::PathuPoruthamResult* result, PairingOrder order);
std::string mangalRecordSummary(const engine::MangalDosha& record);
std::optional<Json> mangalCompatibilityStudyCard(const engine::PairMangal* pair, PairingOrder order);

struct RelationshipFacts {
  int moonDistance = 1;
  std::string birthNakshatras, lagnaPair, moonSignDistance, moonSignPair;
  std::string moonA, moonB, lagnaA, lagnaB;
};
// The nakshatra pointers must follow the order of the charts, a before b, because the compiler
// cannot tell the two people apart.
RelationshipFacts relationshipFacts(const engine::RashiChart& a, const engine::RashiChart& b,
                                    const engine::NakshatraInfo* nakshatraA, const engine::NakshatraInfo* nakshatraB);
Json relationshipFactsStudyData(const RelationshipFacts& facts);
Json relationshipFactsStudyCard(const RelationshipFacts& facts);

struct RelationshipSignal {
  // Tone is a plain string, so a misspelt value compiles; keep to the three listed words.
  std::string label, method, tone;  // tone "supportive", "nuanced" or "cautionary"
  bool operator==(const RelationshipSignal&) const = default;
};
// Collect once and pass the same vector to the description and to both JSON functions below, so
// that they all speak of the same signals in the same order.
std::vector<RelationshipSignal> collectRelationshipSignals(const engine::AshtakootResult* ashtakoot,
                                                           const engine::PathuPoruthamResult* pathu,
                                                           const engine::PairMangal* mangal);
std::string describeRelationshipSignals(const std::vector<RelationshipSignal>& signals);
Json relationshipSignalsStudyData(const std::vector<RelationshipSignal>& signals);
Json relationshipSignalsStudyCard(const std::vector<RelationshipSignal>& signals);

}  // namespace kirav::jyotish
