/*
 * Computes an annual chart and names the planet that rules its year. computeVarshaphala obtains
 * the return chart, works back to the natal rising sign and passes both to selectYearLord, which
 * gathers the holders of five offices, filters them by aspect and ranks them by strength. The
 * chart must be filled first, since the selection reads its planets, muntha and rising sign.
 */
#include "kirav/jyotish/varshaphala.hpp"

#include <algorithm>

#include "kirav/engine/chart-tables.hpp"

namespace kirav::jyotish {

using namespace engine;

namespace {

int lordOf(int sign) { return SIGN_LORDS[((sign % 12) + 12) % 12]; }

}  // namespace

YearLordSelection selectYearLord(const VarshaphalaResult& v, int natalLagnaSign) {
  const int vl = v.varshaLagna.rashi.index;
  const int luminary = v.isDayBirth ? graha::Sun : graha::Moon;
  const int offices[5] = {lordOf(v.planets[luminary].rashi.index), lordOf(natalLagnaSign), lordOf(v.muntha.rashi),
                          lordOf(vl), v.isDayBirth ? triRashiLords(vl).first : triRashiLords(vl).second};
  YearLordSelection out;
  for (int o : offices) {
    const std::string name(GRAHA_NAMES[o]);
    auto it = std::find_if(out.candidates.begin(), out.candidates.end(),
                           [&](const YearLordCandidate& c) { return c.planet == name; });
    if (it != out.candidates.end()) {
      ++it->offices;
      continue;
    }
    // House counted from the annual rising sign, 1 to 12: sign 1 seen from sign 10 gives (1 - 10 +
    // 12) % 12 + 1 = 4, a "malefic" place.
    const int from = (v.planets[o].rashi.index - vl + 12) % 12 + 1;
    const char* aspect = (from == 3 || from == 5 || from == 9 || from == 11)   ? "benefic"
                         : (from == 1 || from == 4 || from == 7 || from == 10) ? "malefic"
                                                                               : "none";
    out.candidates.push_back({name, panchavargeeyaBala(v.planets[o]), 1, aspect});
  }
  std::vector<YearLordCandidate> pool;
  // A benefic aspect beats any strength: malefic candidates are considered only when no benefic
  // one exists.
  for (const char* kind : {"benefic", "malefic"}) {
    for (const auto& c : out.candidates)
      if (c.aspect == kind) pool.push_back(c);
    if (!pool.empty()) break;
  }
  if (pool.empty())
    for (const auto& c : out.candidates)
      if (c.strength >= 15) pool.push_back(c);
  std::stable_sort(pool.begin(), pool.end(), [](const YearLordCandidate& a, const YearLordCandidate& b) {
    if (a.strength != b.strength) return a.strength > b.strength;
    return a.offices > b.offices;
  });
  out.yearLord = pool.empty() ? std::string(GRAHA_NAMES[offices[0]]) : pool.front().planet;
  return out;
}

VarshaphalaResult computeVarshaphala(Instant birth, double yearAge, const GeoLocation& location,
                                     const ChartOptions& options) {
  VarshaphalaResult v = computeVarshaphalaReturn(birth, yearAge, location, options);
  const int n = static_cast<int>(std::min(yearAge, 1e6));
  // The muntha advances one sign a year, so stepping back gives the natal sign: muntha 2 at age 35
  // gives (2 - 11 + 12) % 12 = 3.
  const int natalLagna = ((v.muntha.rashi - n % 12) + 12) % 12;
  v.yearLord = selectYearLord(v, natalLagna).yearLord;
  return v;
}

}  // namespace kirav::jyotish
