/*
 * Builds timelines of sign-based life periods from a lagna and nine graha longitudes, by two
 * systems. Each system only picks a starting sign, a direction and an order of the twelve signs;
 * the shared run function turns these into dated periods, splits each into twelve parts and finds
 * the one holding the requested date. Period lengths come from how far a sign's lord stands from
 * it, and countingLord decides which lord counts where a sign has two. Placements must pass
 * checkPlacement before the sign helpers read them.
 */
#include "kirav/engine/jaimini-dasha.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"

namespace kirav::engine {
namespace {

constexpr int64_t kCoverageMs = DASHA_COVERAGE_YEARS * DASHA_YEAR_MS;
constexpr std::size_t kMaxCycles = 40;  // two cycles cover 144 years; a bound, never reached

int mod12(int x) { return (x % 12 + 12) % 12; }
// Flooring before folding makes negative longitudes work: -10 gives floor(-0.33) = -1, which is
// sign 11, and degreeIn gives 20 degrees within it.
int signOf(const JaiminiPlacement& p, int g) { return mod12(static_cast<int>(std::floor(p.longitudes[g] / 30))); }
double degreeIn(const JaiminiPlacement& p, int g) { return p.longitudes[g] - 30 * std::floor(p.longitudes[g] / 30); }
int occupants(const JaiminiPlacement& p, int sign) {
  int n = 0;
  for (int g = 0; g < 9; ++g) n += signOf(p, g) == sign;
  return n;
}
bool exalted(const JaiminiPlacement& p, int g) { return signOf(p, g) == NARAYAN_EXALTATION_SIGN[g]; }
int nature(int sign) { return sign % 3; }  // 0 movable, 1 fixed, 2 dual
// Only signs 7 and 10 have a second lord; -1 marks its absence, and callers must test for that
// before using it as a graha index.
int secondLordOf(int sign) { return sign == 7 ? graha::Ketu : sign == 10 ? graha::Rahu : -1; }

// Falls back to the current system time when no date is given, so such results change from one
// call to the next.
Instant checkAsOf(std::optional<Instant> asOf) {
  if (!asOf)
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  if (*asOf < -kMaxDateMs || *asOf > kMaxDateMs)
    throw PanchangError(PanchangErrorCode::InvalidDate, "Invalid asOfDate: Invalid Date");
  return *asOf;
}

void checkPlacement(const JaiminiPlacement& p) {
  if (p.lagna < 0 || p.lagna > 11)
    throw PanchangError(PanchangErrorCode::InvalidInput, "lagna rashi must be 0 to 11, got " + std::to_string(p.lagna));
  // Finite values are required because signOf converts a floored quotient to int, which is
  // undefined for NaN or infinity.
  for (double l : p.longitudes)
    if (!std::isfinite(l)) throw PanchangError(PanchangErrorCode::InvalidInput, "graha longitudes must be finite");
}

// start + span * k / 12, rounded; k = 12 gives the end exactly.
Instant twelfth(Instant start, Instant span, int k) {
  return start + static_cast<Instant>(std::floor(static_cast<double>(span) * k / 12.0 + 0.5));
}

// The first part belongs to the neighbouring sign and the last to the sign itself, since twelve
// steps either way lead back to it. Neighbouring parts compute their shared boundary from the same
// k, so rounding leaves no gap or overlap.
std::vector<JaiminiAntarDasha> antarDashasOf(int sign, Instant start, Instant end) {
  std::vector<JaiminiAntarDasha> out;
  const int step = isOddFooted(sign) ? +1 : -1;
  for (int k = 0; k < 12; ++k)
    out.push_back({mod12(sign + step * (k + 1)), twelfth(start, end - start, k), twelfth(start, end - start, k + 1)});
  return out;
}

// The order must hold each sign once, since the cycle lengths rely on it. Periods follow on from
// birth without gaps.
JaiminiDashaResult run(std::string system, const JaiminiPlacement& p, Instant birth, std::optional<Instant> asOf,
                       int start, bool forward, const std::array<int, 12>& order) {
  validateDate(birth);
  checkPlacement(p);
  const Instant at = checkAsOf(asOf);
  std::array<int, 12> years{};
  for (int s = 0; s < 12; ++s) years[s] = jaiminiSignYears(s, p);
  JaiminiDashaResult r;
  r.system = std::move(system);
  r.startingRashi = start;
  r.direction = forward ? "forward" : "backward";
  Instant from = birth;
  // Coverage is tested only between cycles, so a cycle once begun is completed.
  for (std::size_t cycle = 0; cycle < kMaxCycles && from < birth + kCoverageMs; ++cycle) {
    for (int sign : order) {
      // Odd cycles give each sign the rest of its twelve years: 9 years first, then 3. A sign with
      // the full 12 gets 0 the second time and is skipped, which avoids an empty period.
      const int y = cycle % 2 == 0 ? years[sign] : 12 - years[sign];
      if (y == 0) continue;
      const Instant to = from + y * DASHA_YEAR_MS;
      r.mahaDashas.push_back(
          {sign, std::string(GRAHA_NAMES[countingLord(sign, p)]), from, to, y, antarDashasOf(sign, from, to)});
      from = to;
    }
  }
  // Start is inclusive and end exclusive, so a date on a boundary belongs to the later period. A
  // date outside all periods leaves currentIndex at its initial value.
  for (std::size_t i = 0; i < r.mahaDashas.size(); ++i)
    if (r.mahaDashas[i].startDate <= at && at < r.mahaDashas[i].endDate) r.currentIndex = static_cast<int>(i);
  r.currentRashi = r.mahaDashas[r.currentIndex].rashi;
  return r;
}

}  // namespace

JaiminiPlacement jaiminiPlacementOf(const RashiChart& chart) {
  JaiminiPlacement p;
  p.lagna = chart.lagna.rashi.index;
  for (int g = 0; g < 9; ++g) p.longitudes[g] = chart.planets[g].longitude;
  return p;
}

bool isOddFooted(int sign) {
  return std::find(VISHAMA_PADA_RASHIS.begin(), VISHAMA_PADA_RASHIS.end(), mod12(sign)) != VISHAMA_PADA_RASHIS.end();
}

// Settles two lords by where they stand, then by more companions, exaltation, sign nature (dual
// over fixed over movable) and finally degree within the sign; a full tie goes to the primary. The
// sign should be 0 to 11, because it is compared with folded positions.
int countingLord(int sign, const JaiminiPlacement& p) {
  const int primary = SIGN_LORDS[mod12(sign)], second = secondLordOf(mod12(sign));
  if (second < 0) return primary;
  const int sp = signOf(p, primary), ss = signOf(p, second);
  if (sp == sign && ss != sign) return second;  // one lord at home: count to the other
  if (ss == sign && sp != sign) return primary;
  if (sp == sign) return primary;  // both at home: 12 years either way
  if (occupants(p, sp) != occupants(p, ss)) return occupants(p, ss) > occupants(p, sp) ? second : primary;
  if (exalted(p, primary) != exalted(p, second)) return exalted(p, second) ? second : primary;
  if (nature(sp) != nature(ss)) return nature(ss) > nature(sp) ? second : primary;
  return degreeIn(p, second) > degreeIn(p, primary) ? second : primary;
}

int jaiminiSignYears(int sign, const JaiminiPlacement& p) {
  sign = mod12(sign);
  const int lord = countingLord(sign, p);
  const int at = signOf(p, lord);
  int years = 12;
  // The inclusive count less one is the distance in signs.
  if (at != sign) years = isOddFooted(sign) ? mod12(at - sign) : mod12(sign - at);
  if (exalted(p, lord)) ++years;
  if (at == NARAYAN_DEBILITATION_SIGN[lord]) --years;
  // The clamp keeps an exalted lord in its own sign at 12 and not 13, and a debilitated one a
  // single sign away at 1 and not 0. It also keeps 12 - years in run from going negative.
  return std::clamp(years, 1, 12);
}

// Each test decides only when the two signs differ: occupants, aspects, exalted occupants, then
// the degree of the counting lord. A complete tie returns a, so argument order matters.
int strongerSign(int a, int b, const JaiminiPlacement& p) {
  const auto occupied = [&](int s) { return occupants(p, s); };
  // Jupiter, Mercury and the sign's lords, each counted once, in the sign or aspecting it.
  const auto aspectsOn = [&](int s) {
    std::array<int, 4> from = {graha::Jupiter, graha::Mercury, SIGN_LORDS[s], secondLordOf(s)};
    int n = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
      const int g = from[i];
      // Skips a missing second lord and any graha already earlier in the list, as when the sign's
      // own lord is Jupiter or Mercury.
      if (g < 0 || std::find(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(i), g) !=
                       from.begin() + static_cast<std::ptrdiff_t>(i))
        continue;
      n += signOf(p, g) == s || signAspects(signOf(p, g), s);
    }
    return n;
  };
  const auto exaltedIn = [&](int s) {
    int n = 0;
    for (int g = 0; g < 9; ++g) n += signOf(p, g) == s && exalted(p, g);
    return n;
  };
  if (occupied(a) != occupied(b)) return occupied(b) > occupied(a) ? b : a;
  if (aspectsOn(a) != aspectsOn(b)) return aspectsOn(b) > aspectsOn(a) ? b : a;
  if (exaltedIn(a) != exaltedIn(b)) return exaltedIn(b) > exaltedIn(a) ? b : a;
  return degreeIn(p, countingLord(b, p)) > degreeIn(p, countingLord(a, p)) ? b : a;
}

std::array<int, 12> narayanaSequence(int start, bool forward) {
  std::array<int, 12> out{};
  const int dir = forward ? +1 : -1;
  for (int k = 0; k < 12; ++k) {
    // Each pattern visits all twelve signs once. Movable starts go sign by sign, fixed ones in
    // steps of five (0, 5, 10, 3 and so on), and dual ones by quadrants: 0, 3, 6, 9, then 1, 4, 7,
    // 10, then 2, 5, 8, 11.
    const int offset = nature(start) == 0 ? k : nature(start) == 1 ? 5 * k : (k % 4) * 3 + k / 4;
    out[k] = mod12(start + dir * offset);
  }
  return out;
}

JaiminiDashaResult computeRaoCharaDasha(const JaiminiPlacement& p, Instant birth, std::optional<Instant> asOf) {
  checkPlacement(p);
  // The ninth sign from the lagna sets the direction, not the lagna itself; isOddFooted folds sums
  // above 11.
  const bool forward = isOddFooted(p.lagna + 8);
  std::array<int, 12> order{};
  for (int k = 0; k < 12; ++k) order[k] = mod12(p.lagna + (forward ? k : -k));
  return run("chara-rao", p, birth, asOf, p.lagna, forward, order);
}

JaiminiDashaResult computeNarayanaDasha(const JaiminiPlacement& p, Instant birth, std::optional<Instant> asOf) {
  // Checked here as well as in run, because strongerSign reads the longitudes before run is
  // reached.
  checkPlacement(p);
  // Starts from the stronger of the lagna and the seventh sign from it, with a tie going to the
  // lagna. The direction then follows the chosen sign.
  const int start = strongerSign(p.lagna, mod12(p.lagna + 6), p);
  const bool forward = isOddFooted(start);
  return run("narayana", p, birth, asOf, start, forward, narayanaSequence(start, forward));
}

}  // namespace kirav::engine
