#pragma once
// The annual charts: Varshaphala at the solar return (muntha, year lord, the 27 sahams), the
// Tajika year-lord selection with five-fold strength, and Tithi Pravesha at the return of
// the birth tithi.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

inline constexpr std::array<std::string_view, 27> ALL_SAHAM_NAMES = {
    "Punya", "Vidya",    "Yasas",       "Mitra",   "Karma",  "Vivaha",    "Putra",   "Roga",  "Marana",
    "Rajya", "Raja",     "Bandhu",      "Dharma",  "Gnati",  "Apamrityu", "Bhratri", "Matri", "Pitri",
    "Sama",  "Bandhana", "Karyasiddhi", "Vyapara", "Sastra", "Asha",      "Labha",   "Susha", "Tapas"};

struct Muntha {
  int rashi = 0;
  std::string lord;
  int house = 1;  // from the Varsha lagna
};

struct SahamPoint {
  double longitude = 0;
  int rashi = 0;
  std::string rashiName;
  int house = 1;
};

struct VarshaphalaResult {
  Instant solarReturnInstant = 0;
  LagnaPoint varshaLagna;
  Muntha muntha;
  std::string yearLord;
  std::vector<std::pair<std::string, SahamPoint>> sahams;  // in ALL_SAHAM_NAMES order
  bool isDayBirth = true;
  std::array<ChartPlanet, 9> planets;  // of the return chart
  HouseTable bhava;
};

struct TithiPraveshaResult {
  Instant praveshInstant = 0;
  int natalTithi = 0;
  int praveshTithi = 0;
  LagnaPoint varshaLagna;
  std::array<ChartPlanet, 9> planets;
  HouseTable bhava;
};

// The n-th return of the natal sidereal Sun (n >= 1), to the millisecond: Newton steps on
// the mean solar motion, at most 25.
Instant solarReturnInstant(Instant birth, int yearAge, std::string_view ayanamsa = kDefaultAyanamsa);

// INVALID_INPUT "Varshaphala yearAge must be a positive integer (1 = first solar return); got
// {value}"; chart errors; the engine's year lord by Shadbala at the return (which needs a
// sunrise there: NO_SUNRISE at polar latitudes).
VarshaphalaResult computeVarshaphala(Instant birth, double yearAge, const GeoLocation& location,
                                     const ChartOptions& options = {});

// The sahams of a return chart; SAHAM_DEPENDENCY_ERROR when Punya is read before it exists.
std::vector<std::pair<std::string, SahamPoint>> computeSahams(const RashiChart& returnChart, bool dayReturn,
                                                              std::string_view language = "en");

struct YearLordCandidate {
  std::string planet;
  double strength = 0;
  int offices = 0;
  std::string aspect;  // "benefic", "malefic" or "none"
};
struct YearLordSelection {
  std::string yearLord;
  std::vector<YearLordCandidate> candidates;
};

// Five-fold (Tajika) strength 0..20 of one of the seven grahas; RangeError "Nodes are
// not year-lord candidates" for Rahu and Ketu.
double panchavargeeyaBala(const ChartPlanet& placement);

// The return chart, Muntha and sahams with no year lord (the study layer chooses its own);
// the same errors as computeVarshaphala before its year lord.
VarshaphalaResult computeVarshaphalaReturn(Instant birth, double yearAge, const GeoLocation& location,
                                           const ChartOptions& options = {});
// Tri-rashi lords (day, night) of a Varsha lagna sign.
std::pair<int, int> triRashiLords(int varshaLagnaSign);

// INVALID_INPUT "Tithi-Pravesha yearAge must be a positive integer (1 = first cycle); got
// {value}"; chart errors.
TithiPraveshaResult computeTithiPravesha(Instant birth, double yearAge, const GeoLocation& location,
                                         const ChartOptions& options = {});

}  // namespace kirav::engine
