/*
 * Refines the engine's Moon-based marriage matching. matchingMoon turns each chart's Moon into a
 * MatchingInput, the engine scores the pair, and the functions here overwrite selected rows by
 * fixed index, then recompute the totals that depend on them. Both scorers take the Vashya row
 * from halfSignVashya, so the Ashtakoot and Pathu Porutham results agree on it.
 */
#include "kirav/jyotish/compatibility.hpp"

#include <algorithm>
#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::jyotish {

using namespace engine;
using runtime::numberToString;

namespace {

// The Vashya category with the half-sign rule: the second half of Dhanus is quadruped (as
// Mesha), the second half of Makara water (as Karka).
int halfSignVashya(const MatchingInput& in, int sign) {
  // Without a degree the half cannot be known, so the whole-sign category stands.
  if (!in.degreeInRashi) return vashyaCategory(sign);
  const double deg = *in.degreeInRashi;
  if (!(std::isfinite(deg) && deg >= 0 && deg < 30)) throw RangeError("Moon degree must be in [0, 30)");
  if (sign == 8 && deg >= 15) return vashyaCategory(0);
  if (sign == 9 && deg >= 15) return vashyaCategory(3);
  return vashyaCategory(sign);
}

}  // namespace

MatchingInput matchingMoon(const RashiChart& chart) {
  const ChartPlanet& moon = chart.planets[graha::Moon];
  const double l = moon.longitude;
  MatchingInput in;
  in.rashi = moon.rashi.index;
  in.degreeInRashi = moon.degreeInRashi;
  // A nakshatra spans 40/3 degrees and a pada 10/3, hence the factor 3. Longitude 100 gives
  // floor(7.5) = 7 here and 30 % 4 + 1 = pada 3 below. The cap keeps a longitude of 360 at index
  // 26.
  in.nakshatra = std::min(26.0, std::floor(3 * l / 40));
  in.nakshatraPada = static_cast<double>(static_cast<int>(std::floor(3 * l / 10)) % 4 + 1);
  return in;
}

AshtakootResult computeAshtakoot(const MatchingInput& boy, const MatchingInput& girl) {
  AshtakootResult r = engine::computeAshtakoot(boy, girl);
  const int bs = static_cast<int>(boy.rashi), gs = static_cast<int>(girl.rashi);
  const int bc = halfSignVashya(boy, bs), gc = halfSignVashya(girl, gs);
  r.koots[1] = vashyaKootOf(bc, gc);

  if (boy.nakshatra == girl.nakshatra) {
    // The engine's own Nadi notes go first, since the pada test below decides the exception
    // afresh.
    std::erase_if(r.cancellations, [](const std::string& c) { return c.starts_with("Nadi:"); });
    Koot& nadi = r.koots[7];
    const std::optional<double> bp = boy.nakshatraPada, gp = girl.nakshatraPada;
    // Both padas must be known and differ; a missing one leaves the score at 0.
    if (bp && gp && *bp != *gp) {
      nadi.score = 8;
      nadi.description = "Same nakshatra, different pada; Nadi exception applied";
      r.cancellations.push_back("Nadi: same nakshatra, different pada");
    } else {
      nadi.score = 0;
      nadi.description = "Same nakshatra and pada; Nadi exception does not apply";
    }
  }
  // Summed again because rows 1 and 7 may no longer match the engine's total.
  r.totalScore = 0;
  for (const Koot& k : r.koots) r.totalScore += k.score;
  return r;
}

PathuPoruthamResult computeRefinedPathuPorutham(const MatchingInput& boy, const MatchingInput& girl) {
  PathuPoruthamResult r = engine::computePathuPorutham(boy, girl);
  const int bs = static_cast<int>(boy.rashi), gs = static_cast<int>(girl.rashi);
  const int bc = halfSignVashya(boy, bs), gc = halfSignVashya(girl, gs);
  const Koot v = vashyaKootOf(bc, gc);
  r.poruthams[7] = {"Vasya", v.score > 0, v.description + " (five-category Vashya " + numberToString(v.score) + "/2)"};

  const auto mcd = [](int n) { return n == 4 || n == 13 || n == 22; };
  const int bn = static_cast<int>(boy.nakshatra), gn = static_cast<int>(girl.nakshatra);
  // Two different nakshatras of this trio obstruct each other; the same one twice does not.
  if (bn != gn && mcd(bn) && mcd(gn))
    r.poruthams[9] = {"Vedha", false, "Mrigashira\u2013Chitra\u2013Dhanishtha Vedha obstruction", true};

  r.totalPasses = 0;
  bool vetoed = false;
  for (const Porutham& x : r.poruthams) {
    r.totalPasses += x.passes;
    vetoed = vetoed || (!x.passes && x.veto);
  }
  // Five passes are enough only without a failed veto row, so a Vedha obstruction outweighs any
  // count.
  r.recommended = r.totalPasses >= 5 && !vetoed;
  return r;
}

PathuPoruthamResult computePathuPorutham(const MatchingInput& boy, const MatchingInput& girl) {
  PathuPoruthamResult r = computeRefinedPathuPorutham(boy, girl);
  r.recommended.reset();
  return r;
}

RelationshipMatching computeRelationshipMatching(const RashiChart& boy, const RashiChart& girl) {
  const MatchingInput b = matchingMoon(boy), g = matchingMoon(girl);
  // The jyotish:: qualifier picks the refined versions above, not the engine functions of the same
  // names.
  return {jyotish::computeAshtakoot(b, g), computeMangalCompatibility(boy, girl), jyotish::computePathuPorutham(b, g)};
}

}  // namespace kirav::jyotish
