#pragma once
// Hand-made D1 charts for the technique tests: each graha at a chosen sidereal longitude,
// houses as whole signs from the lagna.

#include <array>
#include <string>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/chart.hpp"
#include "kirav/engine/errors.hpp"

namespace kirav::engine::fixture {

// Longitudes in chart order (Sun..Ketu); the lagna at `lagnaLongitude`.
inline RashiChart chartAt(double lagnaLongitude, const std::array<double, 9>& longitudes,
                          std::array<bool, 9> retrograde = {}) {
  RashiChart c;
  const int lagnaSign = rashiIndex(lagnaLongitude);
  c.lagna.siderealLongitude = lagnaLongitude;
  c.lagna.rashi = {lagnaSign, std::string(rashiNames[lagnaSign])};
  c.lagna.degreeInRashi = degreeInRashi(lagnaLongitude);
  c.bhava.system = "whole-sign";
  c.bhava.ascendantLongitude = lagnaLongitude;
  for (int h = 0; h < 12; ++h) {
    const int s = (lagnaSign + h) % 12;
    c.bhava.houses[h] = {h + 1, 30.0 * s, {s, std::string(rashiNames[s])}, 0};
  }
  for (int g = 0; g < 9; ++g) {
    ChartPlanet& p = c.planets[g];
    p.planet = std::string(GRAHA_NAMES[g]);
    p.longitude = normalizeDegrees(longitudes[g]);
    const int s = rashiIndex(p.longitude);
    p.rashi = {s, std::string(rashiNames[s])};
    p.degreeInRashi = degreeInRashi(p.longitude);
    p.house = (s - lagnaSign + 12) % 12 + 1;
    p.isRetrograde = retrograde[g] || g >= 7;
  }
  return c;
}

// Every graha at 15 degrees of the given sign.
inline RashiChart chartInSigns(int lagnaSign, const std::array<int, 9>& signs) {
  std::array<double, 9> l{};
  for (int g = 0; g < 9; ++g) l[g] = 30.0 * signs[g] + 15;
  return chartAt(30.0 * lagnaSign + 15, l);
}

template <class F>
std::string failure(F&& f) {
  try {
    f();
  } catch (const PanchangError& e) {
    return std::string(e.codeText()) + ": " + e.what();
  } catch (const RangeError& e) {
    return std::string("RangeError: ") + e.what();
  }
  return "";
}

}  // namespace kirav::engine::fixture
