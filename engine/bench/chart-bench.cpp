// A whole natal chart: the D1 with positions and lagna, the special lagnas, the three house
// tables, all sixteen vargas and the Vimshottari dasha to three levels.

#include <benchmark/benchmark.h>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/dasha.hpp"
#include "kirav/engine/houses.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/vargas.hpp"

namespace kirav::engine {
namespace {

// Times the making of a natal chart for one fixed place, first as a whole and then in parts. The
// whole-chart loops take a new birth each round, compute one chart base from it, and derive the
// house tables, divisional charts and dasha from that base or from the D1 assembled out of it. The
// smaller benchmarks isolate the base, one house table and the dasha tree, so that a change in the
// total can be traced to a part.
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
constexpr Instant kStart = 641'532'600'000;  // 1990-05-01T03:30:00Z

// A fresh instant each round (an odd step of minutes) so no memo table answers for it.
Instant nextBirth(int64_t& i) { return kStart + (i++ % 500'000) * 7 * 60'000 + 13; }

void BM_WholeChart(benchmark::State& state) {
  // nextBirth advances this through a reference. It starts at 0 on every call of the benchmark, so
  // each run walks the same sequence of births.
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    const ChartBase base = computeChartBase(t, kDelhi);
    // Kept in a variable because the additional divisional charts below are computed from the D1,
    // not from the base.
    const RashiChart d1 = assembleRashiChart(base, "whole-sign");
    // DoNotOptimize makes the result count as used; otherwise the compiler could drop work whose
    // result nobody reads.
    benchmark::DoNotOptimize(assembleRashiChart(base, "equal"));
    benchmark::DoNotOptimize(houseTableOf(base.frame, "placidus-kp"));
    benchmark::DoNotOptimize(sripatiCusps(base.frame.siderealAscendantDeg, base.frame.siderealMidheavenDeg));
    for (auto id : ENGINE_DIVISIONAL_IDS) benchmark::DoNotOptimize(divisionalChartOf(base, id));
    for (auto id : additionalDivisionalIds) benchmark::DoNotOptimize(computeAdditionalDivisionalChart(d1, id));
    // Vimshottari runs from the Moon's longitude, so this relies on the Moon being at index 1 of
    // positions.
    const DashaResult dasha = computeVimshottariDasha(t, base.positions[1].siderealLongitude, t);
    // The result holds two levels, and the third is computed by one call per antardasha. With nine
    // in each of nine mahadashas that makes 81 calls.
    for (const auto& maha : dasha.mahaDashas)
      for (const auto& antar : maha.antarDashas) benchmark::DoNotOptimize(computeVimshottariPratyantarIn(maha, antar));
  }
}
BENCHMARK(BM_WholeChart)->Unit(benchmark::kMicrosecond);

// The same with the three time-based lagnas, which add a sunrise search.
void BM_WholeChartWithSpecialLagnas(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    const ChartBase base = computeChartBase(t, kDelhi);
    const RashiChart d1 = assembleRashiChart(base, "whole-sign");
    // These three take the instant and the place rather than the base, so they cannot reuse the
    // frame already computed.
    benchmark::DoNotOptimize(computeHoraLagna(t, kDelhi));
    benchmark::DoNotOptimize(computeGhatiLagna(t, kDelhi));
    benchmark::DoNotOptimize(computeBhavaLagna(t, kDelhi));
    benchmark::DoNotOptimize(assembleRashiChart(base, "equal"));
    benchmark::DoNotOptimize(houseTableOf(base.frame, "placidus-kp"));
    for (auto id : ENGINE_DIVISIONAL_IDS) benchmark::DoNotOptimize(divisionalChartOf(base, id));
    for (auto id : additionalDivisionalIds) benchmark::DoNotOptimize(computeAdditionalDivisionalChart(d1, id));
    const DashaResult dasha = computeVimshottariDasha(t, base.positions[1].siderealLongitude, t);
    for (const auto& maha : dasha.mahaDashas)
      for (const auto& antar : maha.antarDashas) benchmark::DoNotOptimize(computeVimshottariPratyantarIn(maha, antar));
  }
}
BENCHMARK(BM_WholeChartWithSpecialLagnas)->Unit(benchmark::kMicrosecond);

void BM_ChartBase(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(computeChartBase(nextBirth(i), kDelhi));
}
BENCHMARK(BM_ChartBase)->Unit(benchmark::kMicrosecond);

void BM_PlacidusTable(benchmark::State& state) {
  // The frame is built before the loop, so only the house table is timed, for the same input every
  // round.
  const LagnaFrame f = lagnaFrame(kStart, kDelhi);
  for (auto _ : state) benchmark::DoNotOptimize(houseTableOf(f, "placidus-kp"));
}
BENCHMARK(BM_PlacidusTable);

// The fixed longitude stands in for a computed Moon, which keeps ephemeris work out of the timing.
// 123.456 / 13.333 is about 9.26, so the birth falls inside a nakshatra and not on its edge.
void BM_VimshottariThreeLevels(benchmark::State& state) {
  for (auto _ : state) {
    const DashaResult dasha = computeVimshottariDasha(kStart, 123.456, kStart);
    for (const auto& maha : dasha.mahaDashas)
      for (const auto& antar : maha.antarDashas) benchmark::DoNotOptimize(computeVimshottariPratyantarIn(maha, antar));
  }
}
BENCHMARK(BM_VimshottariThreeLevels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kirav::engine
