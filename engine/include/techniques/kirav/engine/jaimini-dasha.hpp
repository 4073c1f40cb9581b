#pragma once
// The Jaimini sign dashas with their full rules: the Chara dasha as K. N. Rao teaches it and
// the Narayana dasha from the stronger of the lagna and the seventh, stepping by sign type.
// Both count each sign's years from its lord and run antardashas of a twelfth each. The
// simpler `chara` and `narayan` of dasha.hpp stay as they are.
//
// Rules, with signs 0 = Mesha ... 11 = Meena and grahas in chart order:
// - Footedness: Mesha, Vrishabha, Mithuna, Tula, Vrischika and Dhanus are odd-footed
//   (VISHAMA_PADA_RASHIS), the other six even-footed.
// - Years of a sign: count from the sign to its lord's sign, forwards for an odd-footed sign
//   and backwards for an even-footed one, both ends included, less one; a lord in its own sign
//   gives 12. A lord exalted adds a year, debilitated takes one (the Jaimini dignities of
//   NARAYAN_EXALTATION_SIGN, with Rahu and Ketu in Mithuna and Dhanus); never below 1 nor
//   above 12.
// - Vrischika (Mars, Ketu) and Kumbha (Saturn, Rahu): both lords in the sign give 12; one of
//   them in the sign, count to the other; both away, to the stronger: more grahas in its sign,
//   then exalted, then its sign dual over fixed over movable, then the higher degree in its
//   sign, then Mars or Saturn.
// - Cycles: the first gives each sign its years, the second 12 less them (a sign left with
//   none is passed over), and so on alternately until 120 years are covered.
// - Antardashas: twelve equal parts, from the sign after the mahadasha's sign (forwards when
//   that sign is odd-footed, backwards otherwise), the mahadasha's own sign last.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/chart.hpp"

namespace kirav::engine {

// What the sign dashas read of a chart: the lagna's sign and the nine sidereal longitudes.
struct JaiminiPlacement {
  int lagna = 0;                       // 0..11
  std::array<double, 9> longitudes{};  // degrees, chart order
};
JaiminiPlacement jaiminiPlacementOf(const RashiChart& chart);

bool isOddFooted(int sign);
// The graha whose sign the years of `sign` are counted to (the stronger lord for Vrischika and
// Kumbha); `sign` itself is never returned, a graha index is.
int countingLord(int sign, const JaiminiPlacement& p);
// First-cycle years of `sign`, 1..12.
int jaiminiSignYears(int sign, const JaiminiPlacement& p);
// The stronger of two signs (Narayana's start): more grahas in it, then more of Jupiter,
// Mercury and its lord(s) in or aspecting it (sign aspect), then more exalted grahas in it,
// then its counting lord further advanced in its sign; a full tie keeps `a`.
int strongerSign(int a, int b, const JaiminiPlacement& p);
// The twelve signs from `start`: movable signs run on sign by sign, fixed signs to every
// sixth sign, dual signs through the kendras, then the panaparas, then the apoklimas;
// backwards when `forward` is false.
std::array<int, 12> narayanaSequence(int start, bool forward);

struct JaiminiAntarDasha {
  int rashi = 0;
  Instant startDate = 0, endDate = 0;
};
struct JaiminiMahaDasha {
  int rashi = 0;
  std::string lord;  // the counting lord
  Instant startDate = 0, endDate = 0;
  int years = 0;
  std::vector<JaiminiAntarDasha> antarDashas;  // twelve, summing to the mahadasha
};
struct JaiminiDashaResult {
  std::string system;  // "chara-rao" or "narayana"
  int startingRashi = 0;
  std::string direction;  // "forward" or "backward"
  int currentIndex = 0;   // first period with start <= asOf < end, else 0
  int currentRashi = 0;
  std::vector<JaiminiMahaDasha> mahaDashas;
};

// K. N. Rao's Chara dasha: from the lagna, sign by sign, forwards when the ninth from the
// lagna is odd-footed. Birth in 1900..2100; asOf (default: now) a valid date.
JaiminiDashaResult computeRaoCharaDasha(const JaiminiPlacement& p, Instant birth,
                                        std::optional<Instant> asOf = std::nullopt);
// Narayana dasha: from the stronger of the lagna and the seventh, forwards when that sign is
// odd-footed, in the steps of its type (narayanaSequence).
JaiminiDashaResult computeNarayanaDasha(const JaiminiPlacement& p, Instant birth,
                                        std::optional<Instant> asOf = std::nullopt);

}  // namespace kirav::engine
