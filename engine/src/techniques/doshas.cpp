/*
 * Judges three doshas from a finished RashiChart: Mars by its house from lagna, Moon and Venus,
 * the Sun and the 9th lord by shared houses, and seven grahas by the side of Rahu they lie on. No
 * state is kept between calls. In the first two the verdict hangs on whether a list of texts is
 * empty, so adding a text can change the result.
 */
#include "kirav/engine/doshas.hpp"

#include "kirav/engine/chart-tables.hpp"

namespace kirav::engine {

namespace {

// A C++ remainder can be negative, so 12 is added and the remainder taken again: -1 gives 11 and
// 14 gives 2.
int signOf(const ChartPlanet& p) { return ((p.rashi.index % 12) + 12) % 12; }
// Houses counted from sign `from` to sign `to`, the first being 1.
int countFrom(int from, int to) { return ((to - from + 12) % 12) + 1; }

bool mangalHouse(int house) {
  return house == 1 || house == 2 || house == 4 || house == 7 || house == 8 || house == 12;
}

}  // namespace

std::string ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" whatever their last digit, also past a hundred: 112 gives "112th" but
  // 122 gives "122nd".
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

MangalDosha computeMangalDosha(const RashiChart& chart) {
  const ChartPlanet& mars = chart.planets[graha::Mars];
  const int m = signOf(mars);
  const auto from = [&](int reference) {
    const int house = countFrom(reference, m);
    return MangalReference{mangalHouse(house), house};
  };
  MangalDosha d;
  d.fromLagna = from(((chart.lagna.rashi.index % 12) + 12) % 12);
  d.fromMoon = from(signOf(chart.planets[graha::Moon]));
  d.fromVenus = from(signOf(chart.planets[graha::Venus]));
  const int flagged = d.fromLagna.afflicted + d.fromMoon.afflicted + d.fromVenus.afflicted;
  // One or two flags give "anshik", three give "purna". Severity counts flags only, so it stays
  // even when a cancellation clears afflicted below.
  d.severity = flagged == 0 ? "none" : flagged == 3 ? "purna" : "anshik";
  if (flagged == 0) return d;

  if (m == 0)
    d.cancellations.push_back("Mars in own sign Aries");
  else if (m == 7)
    d.cancellations.push_back("Mars in own sign Scorpio");
  else if (m == 9)
    d.cancellations.push_back("Mars exalted in Capricorn");
  for (int g : {graha::Jupiter, graha::Moon, graha::Venus})
    if (chart.planets[g].house == mars.house)
      d.cancellations.push_back("Mars conjunct " + std::string(GRAHA_NAMES[g]) + " in house " +
                                std::to_string(mars.house));
  const int fromJupiter = countFrom(signOf(chart.planets[graha::Jupiter]), m);
  if (fromJupiter == 5 || fromJupiter == 7 || fromJupiter == 9)
    d.cancellations.push_back("Mars aspected by Jupiter (" + std::to_string(fromJupiter) + "th aspect)");
  d.afflicted = d.cancellations.empty();
  return d;
}

PitruDosha computePitruDosha(const RashiChart& chart) {
  PitruDosha d;
  const ChartPlanet& sun = chart.planets[graha::Sun];
  const ChartPlanet& rahu = chart.planets[graha::Rahu];
  if (sun.house == rahu.house) d.reasons.push_back("Sun + Rahu conjunction in house " + std::to_string(sun.house));
  if (sun.house == chart.planets[graha::Saturn].house)
    d.reasons.push_back("Sun + Saturn conjunction in house " + std::to_string(sun.house));
  if (rahu.house == 9) d.reasons.push_back("Rahu in the 9th house");
  const int ninthSign = ((chart.bhava.houses[8].rashi.index % 12) + 12) % 12;
  const int lord = SIGN_LORDS[ninthSign];
  // A 9th ruled by the Sun is left out because the first check already reports the Sun with Rahu.
  if (lord != graha::Sun && chart.planets[lord].house == rahu.house)
    d.reasons.push_back("9th-lord " + std::string(GRAHA_NAMES[lord]) + " conjunct Rahu in house " +
                        std::to_string(rahu.house));
  d.afflicted = !d.reasons.empty();
  return d;
}

KaalSarp computeKaalSarp(const RashiChart& chart) {
  const double rahu = chart.planets[graha::Rahu].longitude;
  int ahead = 0, behind = 0;
  for (int g = 0; g < 7; ++g) {
    // Distance from Rahu going forward round the circle: Rahu at 350 and a planet at 10 give 20,
    // which counts as ahead.
    const double d = normalizeDegrees(chart.planets[g].longitude - rahu);
    if (d > 0 && d < 180) ++ahead;
    if (d > 180 && d < 360) ++behind;
  }
  KaalSarp k;
  k.rahuHouse = chart.planets[graha::Rahu].house;
  k.ketuHouse = chart.planets[graha::Ketu].house;
  // A planet exactly on Rahu or exactly opposite counts for neither side, so it rules out the full
  // form but still allows the partial one.
  k.afflicted = ahead == 7 || behind == 7;
  k.partial = !k.afflicted && (ahead == 6 || behind == 6);
  if (k.afflicted && k.rahuHouse >= 1 && k.rahuHouse <= 12)
    k.subtype = std::string(KAAL_SARP_SUBTYPES[k.rahuHouse - 1]);
  return k;
}

}  // namespace kirav::engine
