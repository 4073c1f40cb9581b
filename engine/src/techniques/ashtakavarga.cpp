/*
 * Counts ashtakavarga points per sign for the seven planets Sun to Saturn and, on request, lowers
 * them in two steps. computeAshtakavarga turns the chart into eight contributor signs,
 * bhinnashtakaOf makes one twelve-sign row per planet from the contribution table, and sumRows
 * adds the rows into the sarvashtaka. For the reductions each row passes through the trine step
 * and then the shared-lord step, and the sum is taken afresh from the lowered rows.
 */
#include "kirav/engine/ashtakavarga.hpp"

#include <algorithm>

#include "kirav/engine/chart-tables.hpp"

namespace kirav::engine {

// Parashara's contribution rows (Brihat Parashara Hora Shastra, ashtakavarga chapter), checked
// cell by cell against its tables; the test pins every contributor's count and the Moon's and
// Venus's rows, where published tables are said to differ.
const std::array<std::array<std::array<int, 12>, 8>, 7> ASHTAKAVARGA_CONTRIBUTIONS = {{
    // Sun
    {{{1, 2, 4, 7, 8, 9, 10, 11},
      {3, 6, 10, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {3, 5, 6, 9, 10, 11, 12},
      {5, 6, 9, 11},
      {6, 7, 12},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {3, 4, 6, 10, 11, 12}}},
    // Moon
    {{{3, 6, 7, 8, 10, 11},
      {1, 3, 6, 7, 10, 11},
      {2, 3, 5, 6, 9, 10, 11},
      {1, 3, 4, 5, 7, 8, 10, 11},
      {1, 4, 7, 8, 10, 11, 12},
      {3, 4, 5, 7, 9, 10, 11},
      {3, 5, 6, 11},
      {3, 6, 10, 11}}},
    // Mars
    {{{3, 5, 6, 10, 11},
      {3, 6, 11},
      {1, 2, 4, 7, 8, 10, 11},
      {3, 5, 6, 11},
      {6, 10, 11, 12},
      {6, 8, 11, 12},
      {1, 4, 7, 8, 9, 10, 11},
      {1, 3, 6, 10, 11}}},
    // Mercury
    {{{5, 6, 9, 11, 12},
      {2, 4, 6, 8, 10, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {1, 3, 5, 6, 9, 10, 11, 12},
      {6, 8, 11, 12},
      {1, 2, 3, 4, 5, 8, 9, 11},
      {1, 2, 4, 7, 8, 9, 10, 11},
      {1, 2, 4, 6, 8, 10, 11}}},
    // Jupiter
    {{{1, 2, 3, 4, 7, 8, 9, 10, 11},
      {2, 5, 7, 9, 11},
      {1, 2, 4, 7, 8, 10, 11},
      {1, 2, 4, 5, 6, 9, 10, 11},
      {1, 2, 3, 4, 7, 8, 10, 11},
      {2, 5, 6, 9, 10, 11},
      {3, 5, 6, 12},
      {1, 2, 4, 5, 6, 7, 9, 10, 11}}},
    // Venus
    {{{8, 11, 12},
      {1, 2, 3, 4, 5, 8, 9, 11, 12},
      {3, 5, 6, 9, 11, 12},
      {3, 5, 6, 9, 11},
      {5, 8, 9, 10, 11},
      {1, 2, 3, 4, 5, 8, 9, 10, 11},
      {3, 4, 5, 8, 9, 10, 11},
      {1, 2, 3, 4, 5, 8, 9, 11}}},
    // Saturn
    {{{1, 2, 4, 7, 8, 10, 11},
      {3, 6, 11},
      {3, 5, 6, 10, 11, 12},
      {6, 8, 9, 10, 11, 12},
      {5, 6, 11, 12},
      {6, 11, 12},
      {3, 5, 6, 11},
      {1, 3, 4, 6, 10, 11}}},
}};

namespace {

constexpr int kTrines[4][3] = {{0, 4, 8}, {1, 5, 9}, {2, 6, 10}, {3, 7, 11}};
// Sign pairs with one lord: Mars, Venus, Mercury, Jupiter, Saturn. The luminaries own one sign
// each and take no part.
constexpr int kOneLordPairs[5][2] = {{0, 7}, {1, 6}, {2, 5}, {8, 11}, {9, 10}};

SignCounts sumRows(const std::array<SignCounts, 7>& rows) {
  SignCounts sum{};
  for (const auto& row : rows)
    for (int s = 0; s < 12; ++s) sum[s] += row[s];
  return sum;
}

}  // namespace

std::array<SignCounts, 7> bhinnashtakaOf(const std::array<int, 8>& contributorSigns) {
  std::array<SignCounts, 7> rows{};
  for (int g = 0; g < 7; ++g)
    for (int c = 0; c < 8; ++c)
      for (int k : ASHTAKAVARGA_CONTRIBUTIONS[g][c]) {
        // Houses count from 1 and short rows are filled up with zeros, so the first 0 ends the
        // list. Counting it would index one sign too low, and -1 for a contributor in sign 0.
        if (k == 0) break;
        // House 1 is the contributor's own sign, hence the -1: from sign 10, house 4 lands on (10
        // + 4 - 1) % 12 = 1. Needs signs in 0..11.
        rows[g][(contributorSigns[c] + k - 1) % 12] += 1;
      }
  return rows;
}

SignCounts trikonaReduction(const SignCounts& row) {
  SignCounts out = row;
  for (const auto& t : kTrines) {
    // The least of the three goes from each of them, so 5, 3, 4 becomes 2, 0, 1.
    const int least = std::min({row[t[0]], row[t[1]], row[t[2]]});
    for (int s : t) out[s] -= least;
  }
  return out;
}

SignCounts ekadhipatyaReduction(const SignCounts& row, const std::array<bool, 12>& occupied) {
  SignCounts out = row;
  for (const auto& pair : kOneLordPairs) {
    const int a = pair[0], b = pair[1];
    // A pair with a zero on either side stays as it is.
    if (out[a] == 0 || out[b] == 0) continue;
    if (occupied[a] && occupied[b]) continue;
    if (!occupied[a] && !occupied[b]) {
      const int least = std::min(out[a], out[b]);
      // Both signs empty of planets: 4 and 4 become 0 and 0, while 5 and 3 become 3 and 3.
      out[a] = out[b] = out[a] == out[b] ? 0 : least;
      continue;
    }
    const int o = occupied[a] ? a : b, u = occupied[a] ? b : a;
    // The occupied sign keeps its number. Against an occupied 3, an empty 5 drops to 3 and an
    // empty 2 to 0.
    out[u] = out[u] <= out[o] ? 0 : out[o];
  }
  return out;
}

SignCounts reduceBhinnashtaka(const SignCounts& row, const std::array<bool, 12>& occupied) {
  // The trines go first: the zeros they leave decide which pairs the second step skips.
  return ekadhipatyaReduction(trikonaReduction(row), occupied);
}

AshtakavargaResult computeAshtakavarga(const RashiChart& chart, const AshtakavargaOptions& options) {
  std::array<int, 8> signs{};
  std::array<bool, 12> occupied{};
  for (int g = 0; g < 7; ++g) {
    signs[g] = ((chart.planets[g].rashi.index % 12) + 12) % 12;
    occupied[signs[g]] = true;
  }
  // The lagna contributes as the eighth, but does not make its sign occupied.
  signs[7] = ((chart.lagna.rashi.index % 12) + 12) % 12;
  AshtakavargaResult r;
  r.bhinnashtaka = bhinnashtakaOf(signs);
  // Before reduction the twelve sums add up to 337 for any chart, the number of houses listed in
  // the table.
  r.sarvashtaka = sumRows(r.bhinnashtaka);
  if (options.reductions) {
    AshtakavargaTables t;
    for (int g = 0; g < 7; ++g) t.bhinnashtaka[g] = reduceBhinnashtaka(r.bhinnashtaka[g], occupied);
    t.sarvashtaka = sumRows(t.bhinnashtaka);
    r.reduced = t;
  }
  return r;
}

}  // namespace kirav::engine
