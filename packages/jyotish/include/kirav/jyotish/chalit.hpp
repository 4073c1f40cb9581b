#pragma once
// Bhava Chalit: the D1 grahas placed in the Sripati houses. The Sripati cusps are the house
// centres; each house begins halfway between its centre and the previous one, and a graha
// keeps its D1 sign and house and gains the Chalit house it falls in.

#include <array>
#include <vector>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::jyotish {

struct ChalitPlanet {
  engine::ChartPlanet placement;  // the D1 placement, unchanged
  int chalitHouse = 1;            // 1..12
};

struct ChalitResult {
  std::array<double, 12> centres{};     // Sripati cusps, house 1 first, sidereal degrees
  std::array<double, 12> boundaries{};  // where each house begins
  std::vector<ChalitPlanet> planets;    // chart order
};

// std::invalid_argument "Twelve finite Sripati house centres are required" unless all twelve
// are finite; "Sripati centres must cover one zodiac cycle" unless the forward arcs from each
// centre to the next (the twelfth to the first) add up to 360 degrees within 1e-7.
std::array<double, 12> sripatiHouseBoundaries(const std::vector<double>& centres);
std::array<double, 12> sripatiHouseBoundaries(const std::array<double, 12>& centres);

// The house 1..12 whose span [boundary k, boundary k+1) holds `longitude`: a boundary belongs
// to the house it begins. std::invalid_argument "A longitude and twelve house boundaries are
// required" for a non-finite longitude or a list other than twelve finite boundaries;
// "Chalit house unavailable" when no span holds it.
int chalitHouse(double longitude, const std::vector<double>& boundaries);
int chalitHouse(double longitude, const std::array<double, 12>& boundaries);

// The Sripati cusps (Lahiri) of the birth, their boundaries, and the D1 grahas with their
// Chalit houses. Chart errors of the engine pass through.
ChalitResult calculateChalit(const engine::BirthMoment& birth, const engine::RashiChart& d1);

}  // namespace kirav::jyotish
