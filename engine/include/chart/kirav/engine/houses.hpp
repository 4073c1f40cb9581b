#pragma once
// The twelve house cusps of a chart under the whole-sign, equal and Placidus (KP) systems,
// and the house a longitude falls in.

#include <array>
#include <string>
#include <string_view>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/locations.hpp"

namespace kirav::engine {

inline constexpr std::string_view HOUSE_SYSTEMS[] = {"whole-sign", "equal", "placidus-kp"};

struct HouseCusp {
  int house = 1;             // 1..12
  double cuspLongitude = 0;  // sidereal degrees [0, 360)
  RashiRef rashi;
  double degreeInRashi = 0;
};

struct HouseTable {
  std::string system;
  std::array<HouseCusp, 12> houses;  // house 1 first
  double ascendantLongitude = 0;     // sidereal lagna
  double mcLongitude = 0;            // sidereal midheaven
};

// INVALID_INPUT "unknown house system \"{name}\"; expected one of whole-sign, equal,
// placidus-kp" unless `system` is listed.
void checkHouseSystem(std::string_view system);

// One Placidus cusp (k = 11, 12, 2 or 3), tropical degrees, iterated from `startDeg`.
// CIRCUMPOLAR when the semi-arc is undefined on the way, PLACIDUS_DIVERGED when the
// iteration does not settle within 200 rounds (60 when |tan(lat) tan(obliquity)| >= 1).
double placidusCusp(int k, double startDeg, double ramcDeg, double obliquityDeg, double latitudeDeg);

// The twelve tropical Placidus cusps, house 1 (the ascendant) first.
std::array<double, 12> placidusCuspsTropical(double ramcDeg, double obliquityDeg, double latitudeDeg);

// The table of `system` from a lagna frame (no validation besides the system name).
HouseTable houseTableOf(const LagnaFrame& frame, std::string_view system, std::string_view language = "en");

struct BhavaOptions {
  std::string_view ayanamsa = kDefaultAyanamsa;
  std::string_view language = "en";
  std::string_view houseSystem = "whole-sign";
  std::string_view lagnaType = kDefaultLagnaType;
};
// Validates the instant (1900..2100), the location, the ayanamsa, the system and the lagna type.
HouseTable computeBhava(Instant t, const GeoLocation& location, const BhavaOptions& options = {});

// The house (1..12) whose cusp span [cusp k, cusp k+1) holds `longitude`; house 1 when none.
int houseOfLongitude(double longitude, const std::array<double, 12>& cusps);
std::array<double, 12> cuspLongitudes(const HouseTable& table);

}  // namespace kirav::engine
