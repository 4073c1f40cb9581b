// Bhava Chalit over the engine's Sripati cusps.

#include "kirav/jyotish/chalit.hpp"

#include <cmath>
#include <stdexcept>

#include "kirav/engine/lagna.hpp"

namespace kirav::jyotish {
namespace {

// Turns Sripati cusps, taken as house centres, into house boundaries and places each planet of a
// chart in a house by longitude. calculateChalit drives the flow: cusps from the engine,
// boundaries from sripatiHouseBoundaries, then chalitHouse for each planet. Arcs are measured
// forward around the circle, so a house that crosses 0 degrees needs no special case. Unusable
// input ends in std::invalid_argument.
constexpr double kCycleTolerance = 1e-7;

double normalise(double deg) {
  double x = std::fmod(deg, 360.0);
  if (x < 0) x += 360.0;
  // A tiny negative such as -1e-17 rounds to exactly 360.0 after the addition above, which would
  // break the half-open range.
  return x >= 360.0 ? 0.0 : x;
}

// The arc from `from` forward (increasing longitude) to `to`, in [0, 360).
double forwardArc(double from, double to) { return normalise(to - from); }

}  // namespace

std::array<double, 12> sripatiHouseBoundaries(const std::vector<double>& centres) {
  bool ok = centres.size() == 12;
  for (double c : centres) ok = ok && std::isfinite(c);
  if (!ok) throw std::invalid_argument("Twelve finite Sripati house centres are required");
  double total = 0;
  for (std::size_t k = 0; k < 12; ++k) total += forwardArc(centres[k], centres[(k + 1) % 12]);
  // Forward arcs around a closed loop add up to a multiple of 360: centres in zodiac order give
  // 360, misordered ones 720 or more, identical ones 0.
  if (std::fabs(total - 360.0) > kCycleTolerance)
    throw std::invalid_argument("Sripati centres must cover one zodiac cycle");
  std::array<double, 12> out{};
  for (std::size_t k = 0; k < 12; ++k) {
    const double previous = centres[(k + 11) % 12];
    // House k + 1 starts midway between the previous centre and its own: centres 350 and 20 give
    // 350 + 15, wrapped to 5.
    out[k] = normalise(previous + forwardArc(previous, centres[k]) / 2);
  }
  return out;
}

std::array<double, 12> sripatiHouseBoundaries(const std::array<double, 12>& centres) {
  return sripatiHouseBoundaries(std::vector<double>(centres.begin(), centres.end()));
}

int chalitHouse(double longitude, const std::vector<double>& boundaries) {
  bool ok = std::isfinite(longitude) && boundaries.size() == 12;
  for (double b : boundaries) ok = ok && std::isfinite(b);
  if (!ok) throw std::invalid_argument("A longitude and twelve house boundaries are required");
  for (std::size_t k = 0; k < 12; ++k) {
    const double span = forwardArc(boundaries[k], boundaries[(k + 1) % 12]);
    // A boundary belongs to the house it opens, not the one it closes. With boundaries 350 and 20,
    // longitude 5 lies 15 into a span of 30.
    if (forwardArc(boundaries[k], longitude) < span) return static_cast<int>(k) + 1;
  }
  throw std::invalid_argument("Chalit house unavailable");
}

int chalitHouse(double longitude, const std::array<double, 12>& boundaries) {
  return chalitHouse(longitude, std::vector<double>(boundaries.begin(), boundaries.end()));
}

ChalitResult calculateChalit(const engine::BirthMoment& birth, const engine::RashiChart& d1) {
  const engine::LagnaPoint sripati = engine::computeSripatiLagna(
      birth.birthInstant, {birth.latitude, birth.longitude, std::nullopt}, "lahiri", "en", {.includeCusps = true});
  if (!sripati.cusps) throw std::invalid_argument("Twelve finite Sripati house centres are required");
  ChalitResult out;
  out.centres = *sripati.cusps;
  out.boundaries = sripatiHouseBoundaries(out.centres);
  for (const auto& p : d1.planets) out.planets.push_back({p, chalitHouse(p.longitude, out.boundaries)});
  return out;
}

}  // namespace kirav::jyotish
