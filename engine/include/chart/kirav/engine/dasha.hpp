#pragma once
// Dasha systems: Vimshottari (three levels), Ashtottari, Yogini, Chara and Narayan, and the
// Vimshottari study read at a date (active and next periods, progress, the pre-birth part of
// the first mahadasha).
//
// Instants are signed milliseconds. A dasha year is 365.25 days. Every period includes its
// start and excludes its end. Boundaries that are not whole milliseconds (a balance, a share
// of a period that is not a whole number of ms) are rounded once, to the nearest ms with
// halves towards +infinity (roundMs); sub-period boundaries are computed exactly from the
// parent's start and length, so the last always ends at the parent's end.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/locations.hpp"

namespace kirav::engine {

inline constexpr int64_t DASHA_YEAR_MS = 31'557'600'000;  // 365.25 days
inline constexpr double vimshottariYearDays = 365.25;

struct DashaLordYears {
  std::string_view lord;
  int years;
};
// Vimshottari order from Ketu, 120 years in all.
inline constexpr std::array<DashaLordYears, 9> vimshottariCycle = {{{"Ketu", 7},
                                                                    {"Venus", 20},
                                                                    {"Sun", 6},
                                                                    {"Moon", 10},
                                                                    {"Mars", 7},
                                                                    {"Rahu", 18},
                                                                    {"Jupiter", 16},
                                                                    {"Saturn", 19},
                                                                    {"Mercury", 17}}};
inline constexpr std::array<std::string_view, 8> ASHTOTTARI_ORDER = {"Sun",    "Moon",    "Mars", "Mercury",
                                                                     "Saturn", "Jupiter", "Rahu", "Venus"};
inline constexpr std::array<int, 8> ASHTOTTARI_YEARS = {6, 15, 8, 17, 10, 19, 12, 21};  // by ASHTOTTARI_ORDER
inline constexpr std::array<std::string_view, 8> YOGINI_ORDER = {"Mangala",  "Pingala", "Dhanya", "Bhramari",
                                                                 "Bhadrika", "Ulka",    "Siddha", "Sankata"};
inline constexpr std::array<int, 8> YOGINI_YEARS = {1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<std::string_view, 8> YOGINI_PLANET = {"Moon",    "Sun",    "Jupiter", "Mars",
                                                                  "Mercury", "Saturn", "Venus",   "Rahu"};
inline constexpr std::array<int, 12> CHARA_RASHI_YEARS = {9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7};
inline constexpr std::array<int, 6> VISHAMA_PADA_RASHIS = {0, 1, 2, 6, 7, 8};
inline constexpr std::array<int, 6> SAMA_PADA_RASHIS = {3, 4, 5, 9, 10, 11};
// Narayan's own dignity tables (Rahu and Ketu in Mithuna / Dhanus), chart order.
inline constexpr std::array<int, 9> NARAYAN_EXALTATION_SIGN = {0, 1, 9, 5, 3, 11, 6, 2, 8};
inline constexpr std::array<int, 9> NARAYAN_DEBILITATION_SIGN = {6, 7, 3, 11, 9, 5, 0, 8, 2};

// The one rounding rule for fractional milliseconds: nearest, halves towards +infinity.
Instant roundMs(double ms);

struct DashaPeriod {
  std::string lord;
  Instant startDate = 0;
  Instant endDate = 0;
  bool operator==(const DashaPeriod&) const = default;
};

struct MahaDasha {
  std::string lord;
  Instant startDate = 0;
  Instant endDate = 0;
  int years = 0;  // the full allotment, not the balance
  std::vector<DashaPeriod> antarDashas;
};

// Vimshottari (nine mahadashas) and Ashtottari (eight).
struct DashaResult {
  std::string currentMahaDashaLord;
  int currentIndex = 0;
  std::vector<MahaDasha> mahaDashas;
};

struct YoginiPeriod {
  std::string yogini;
  std::string lord;
  Instant startDate = 0;
  Instant endDate = 0;
};
struct YoginiMahaDasha {
  std::string yogini;
  std::string lord;
  Instant startDate = 0;
  Instant endDate = 0;
  int years = 0;
  std::vector<YoginiPeriod> antarDashas;
};
struct YoginiResult {
  std::string currentYogini;
  int currentIndex = 0;
  std::vector<YoginiMahaDasha> mahaDashas;
};

struct SignPeriod {
  int rashi = 0;
  std::string lord;
  Instant startDate = 0;
  Instant endDate = 0;
  int years = 0;
};
struct CharaResult {
  int currentIndex = 0;
  int currentRashi = 0;
  std::vector<SignPeriod> mahaDashas;
};
struct NarayanResult {
  std::string direction;  // "forward" or "backward"
  int startingRashi = 0;
  int currentIndex = 0;
  int currentRashi = 0;
  std::vector<SignPeriod> mahaDashas;
};

// Ashtottari, Yogini, Chara and Narayan repeat their cycle: the period list runs on until it
// covers DASHA_COVERAGE_YEARS from birth, so a life longer than one cycle still finds its
// period. The first cycle is the classical list.
inline constexpr int DASHA_COVERAGE_YEARS = 120;

// Every system: the birth instant must lie in 1900..2100; asOf (default: now) must be a
// valid date ("Invalid asOfDate: Invalid Date"). The current period is the first with
// start <= asOf < end; none gives index 0.
DashaResult computeVimshottariDasha(Instant birth, double moonSiderealLongitude,
                                    std::optional<Instant> asOf = std::nullopt);
DashaResult computeVimshottariDashaFromBirth(Instant birth, std::string_view ayanamsa = kDefaultAyanamsa,
                                             std::optional<Instant> asOf = std::nullopt);
// Nine pratyantars dividing exactly [start, end] from the antardasha's lord.
std::vector<DashaPeriod> computeVimshottariPratyantar(const DashaPeriod& antardasha);
// Nine pratyantars from the antardasha's full length, clipped to it (an antardasha cut at
// birth keeps only its pratyantars from birth on).
std::vector<DashaPeriod> computeVimshottariPratyantarIn(const MahaDasha& mahadasha, const DashaPeriod& antardasha);

DashaResult computeAshtottariDasha(Instant birth, double moonSiderealLongitude,
                                   std::optional<Instant> asOf = std::nullopt);
YoginiResult computeYoginiDasha(Instant birth, double moonSiderealLongitude,
                                std::optional<Instant> asOf = std::nullopt);
CharaResult computeCharaDasha(Instant birth, const GeoLocation& location, std::string_view ayanamsa = kDefaultAyanamsa,
                              std::optional<Instant> asOf = std::nullopt);

struct NarayanOptions {
  std::string_view duration = "fixed";  // "variable": years from the lords' placements
  std::optional<Instant> asOfDate;
};
NarayanResult computeNarayanDasha(Instant birth, const GeoLocation& location,
                                  std::string_view ayanamsa = kDefaultAyanamsa, const NarayanOptions& options = {});

// Narayan's years of dasha sign `sign` for the nine grahas' signs (chart order).
int narayanYears(int sign, const std::array<int, 9>& grahaSigns);
// Sign aspect (rashi drishti) from sign x to sign y.
bool signAspects(int x, int y);

// The Vimshottari study at a date.
struct VimshottariStudy {
  Instant asOf = 0;
  std::vector<MahaDasha> mahadashas;
  std::optional<MahaDasha> mahaDasha;
  std::optional<DashaPeriod> antarDasha;
  std::optional<DashaPeriod> pratyantarDasha;
  std::vector<DashaPeriod> antardashas;
  std::vector<DashaPeriod> pratyantars;
  std::optional<MahaDasha> nextMahaDasha;
  std::optional<DashaPeriod> nextAntardasha;
};
// Lahiri Moon. A study instant outside the date range raises INVALID_DATE
// "Invalid study date".
VimshottariStudy calculateVimshottariStudy(Instant birth, Instant studyInstant);

// end - years * 365.25 days: the notional start (before birth for the first mahadasha).
Instant referenceMahadashaStart(const MahaDasha& mahadasha);

struct ReferenceAntardasha {
  DashaPeriod period;
  bool beforeBirth = false;
  bool fromBirth = false;
};
// The antardashas with those that fell before birth put back (marked beforeBirth); the
// first real one is marked fromBirth. A mahadasha not cut at birth gives its own list.
std::vector<ReferenceAntardasha> referenceAntardashas(const MahaDasha& mahadasha);

template <class Period>
const Period* activePeriod(const std::vector<Period>& periods, Instant at) {
  for (const auto& p : periods)
    if (p.startDate <= at && at < p.endDate) return &p;
  return nullptr;
}

// "Completed", "Upcoming" or "Active".
template <class Period>
std::string_view dashaPeriodStatus(const Period& p, Instant at) {
  if (p.endDate <= at) return "Completed";
  if (p.startDate > at) return "Upcoming";
  return "Active";
}

struct PeriodProgress {
  double percent = 0;  // one decimal
  int64_t remainingDays = 0;
};
PeriodProgress periodProgress(Instant start, Instant end, Instant at);
template <class Period>
PeriodProgress dashaProgress(const Period& p, Instant at) {
  return periodProgress(p.startDate, p.endDate, at);
}

// "{planet}: {rashi name}, house {house}" for each chart placement whose graha is the active
// maha, antar or pratyantar lord, chart order.
std::vector<std::string> dashaLordPlacements(const VimshottariStudy& study, const RashiChart& chart);

}  // namespace kirav::engine
