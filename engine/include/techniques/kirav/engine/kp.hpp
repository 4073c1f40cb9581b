#pragma once
// Krishnamurti Paddhati: the sign, star and sub lords of a longitude and of the Placidus
// cusps, the significators of the nine grahas, and the horary (Prashna) chart.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

struct KpPoint {
  double longitude = 0;
  int rashi = 0;
  int nakshatra = 0;
  std::string signLord, starLord, subLord;
};

// Vimshottari years and order (from Ketu) that divide each nakshatra among the nine subs.
inline constexpr std::array<int, 9> KP_SUB_ORDER = {8, 5, 0, 1, 2, 7, 4, 6, 3};
inline constexpr std::array<int, 9> VIMSHOTTARI_YEARS_BY_GRAHA = {6, 10, 7, 17, 16, 20, 19, 18, 7};

// RangeError "longitude must be a finite number, got NaN" for a non-finite longitude.
KpPoint computeKpSubLord(double siderealLongitude);

struct KpOptions {
  std::string_view ayanamsa = "krishnamurti";
  std::string_view language = "en";
  std::string_view nodeType = "mean";
  std::string_view lagnaType = kDefaultLagnaType;
};
// Placidus (KP) cusps, whatever house system was asked for elsewhere; CIRCUMPOLAR and
// PLACIDUS_DIVERGED where Placidus has no answer.
std::array<KpPoint, 12> computeKpCuspalSubLords(Instant t, const GeoLocation& location, const KpOptions& options = {});

struct KpSignificators {
  std::array<std::vector<int>, 9> byPlanet;          // ascending houses, chart order
  std::array<std::vector<std::string>, 12> byHouse;  // graha names in chart order, house 1 first
};
KpSignificators computeKpSignificators(const RashiChart& chart);

// A horary chart: Placidus (KP) houses and the Krishnamurti ayanamsa unless asked otherwise.
struct PrashnaOptions {
  std::string_view ayanamsa = "krishnamurti";
  std::string_view language = "en";
  std::string_view nodeType = "mean";
  std::string_view houseSystem = "placidus-kp";
  std::string_view lagnaType = kDefaultLagnaType;
};
RashiChart computePrashnaChart(Instant t, const GeoLocation& location, const PrashnaOptions& options = {});

}  // namespace kirav::engine
