// A full study set for one birth: Shadbala and Bhava bala, ashtakavarga, the doshas and
// yogas, Sade Sati with its phases, matching with a partner (both views), nine annual
// returns with their Tithi Pravesha, and the KP tables. Each piece alone too.

#include <benchmark/benchmark.h>

#include <chrono>

#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/kp.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/upagrahas.hpp"
#include "kirav/engine/vargas.hpp"
#include "kirav/engine/yogas.hpp"
#include "kirav/jyotish/compatibility.hpp"
#include "kirav/jyotish/sade-sati.hpp"
#include "kirav/jyotish/varshaphala.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
const GeoLocation kMumbai{19.076, 72.8777, std::nullopt};
constexpr Instant kStart = 641'532'600'000;  // 1990-05-01T03:30:00Z
// Fixed, so that across rounds only the first chart of the pair changes.
constexpr Instant kPartner = 713'858'400'000;
constexpr Instant kNow = 1'766'000'000'000;  // December 2025

// A fresh instant each round (an odd step of minutes) so no memo table answers for it.
Instant nextBirth(int64_t& i) { return kStart + (i++ % 500'000) * 7 * 60'000 + 13; }

// Runs the whole set for one birth at kDelhi. The base is computed once, and the D1 chart, the D9
// chart and Shadbala are derived from it; calls that take t start from the instant again.
// DoNotOptimize keeps the compiler from dropping results that nothing reads.
void fullStudy(Instant t) {
  const ChartBase base = computeChartBase(t, kDelhi);
  const RashiChart d1 = assembleRashiChart(base, "whole-sign");
  const DivisionalChart d9 = divisionalChartOf(base, "D9");
  const ShadbalaResult s = shadbalaOf(base, d1);
  benchmark::DoNotOptimize(bhavaBalaOf(d1, s));
  benchmark::DoNotOptimize(computeAshtakavarga(d1, {true}));
  benchmark::DoNotOptimize(computeMangalDosha(d1));
  benchmark::DoNotOptimize(computePitruDosha(d1));
  benchmark::DoNotOptimize(computeKaalSarp(d1));
  benchmark::DoNotOptimize(computeYogas(d1, {{}, "7-only", &d9}));
  // kNow is fixed and the sign index has few values, so later rounds can be served from Saturn's
  // sign cache; BM_FullStudySetColdCache empties it to measure the other case.
  benchmark::DoNotOptimize(jyotish::calculateSadeSatiStudy(d1.planets[1].rashi.index, kNow));
  const RashiChart partner = computeRashiChart(kPartner, kMumbai);
  // The same pair is matched twice with the sides swapped, once in the default view and once as
  // "vadhu".
  benchmark::DoNotOptimize(relationshipComparisonIndex(jyotish::computeRelationshipMatching(d1, partner)));
  benchmark::DoNotOptimize(relationshipComparisonIndex(jyotish::computeRelationshipMatching(partner, d1), "vadhu"));
  // Nine years with two calculations each make 18 per birth.
  for (int n = 1; n <= 9; ++n) {
    benchmark::DoNotOptimize(jyotish::computeVarshaphala(t, n, kDelhi));
    benchmark::DoNotOptimize(computeTithiPravesha(t, n, kDelhi));
  }
  benchmark::DoNotOptimize(computeKpCuspalSubLords(t, kDelhi));
  benchmark::DoNotOptimize(computeKpSignificators(computePrashnaChart(t, kDelhi)));
  benchmark::DoNotOptimize(computeJaiminiKarakas(d1));
  benchmark::DoNotOptimize(computeArudhas(d1));
  benchmark::DoNotOptimize(computeUpagrahas(t, kDelhi));
}

void BM_FullStudySet(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) fullStudy(nextBirth(i));
}
BENCHMARK(BM_FullStudySet)->Unit(benchmark::kMillisecond);

// The same with Saturn's sign cache emptied first, as for the first study of a session.
void BM_FullStudySetColdCache(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    // Inside the timed loop, so the cost of clearing counts too.
    jyotish::clearSaturnSignCache();
    fullStudy(nextBirth(i));
  }
}
BENCHMARK(BM_FullStudySetColdCache)->Unit(benchmark::kMillisecond);

void BM_Shadbala(benchmark::State& state) {
  int64_t i = 0;
  // Starts from an instant, unlike shadbalaOf in fullStudy, which is handed a finished base and
  // chart.
  for (auto _ : state) benchmark::DoNotOptimize(computeShadbala(nextBirth(i), kDelhi));
}
BENCHMARK(BM_Shadbala)->Unit(benchmark::kMicrosecond);

void BM_SadeSatiStudyColdCache(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    jyotish::clearSaturnSignCache();
    // i % 12 steps through sign indexes 0 to 11 and then begins again, so the time is an average
    // over the signs.
    benchmark::DoNotOptimize(jyotish::calculateSadeSatiStudy(static_cast<int>(i++ % 12), kNow));
  }
}
BENCHMARK(BM_SadeSatiStudyColdCache)->Unit(benchmark::kMicrosecond);

// The asynchronous study in 4 ms slices: the longest slice, as a counter.
void BM_SadeSatiStudySlices(benchmark::State& state) {
  int64_t i = 0;
  double longestMs = 0, slices = 0;
  for (auto _ : state) {
    jyotish::clearSaturnSignCache();
    // A new task each round, with the cache just emptied, so no round finds Saturn's signs left by
    // the one before.
    jyotish::SadeSatiTask task(static_cast<int>(i++ % 12), kNow, jyotish::SadeSatiTask::Goal::Study);
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      // The deadline is a point in time, 4 ms after this slice began. A true result ends the loop.
      const bool done = task.step(start + std::chrono::milliseconds(4));
      // Elapsed time is measured, so a step that overruns counts in full: one that took 5 ms gives
      // 5, not 4. The maximum is over all rounds.
      longestMs = std::max(longestMs,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      // Counted before the exit test, so the last slice is included and a study done in one step
      // counts as 1.
      ++slices;
      if (done) break;
    }
  }
  state.counters["longestSliceMs"] = longestMs;
  // An average: 30 slices over 10 rounds give 3.
  state.counters["slicesPerStudy"] = slices / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SadeSatiStudySlices)->Unit(benchmark::kMicrosecond);

void BM_SadeSatiEngine(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(computeSadeSati(static_cast<int>(i++ % 12), kNow));
}
BENCHMARK(BM_SadeSatiEngine)->Unit(benchmark::kMicrosecond);

void BM_NineAnnualReturns(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    // All nine returns belong to one birth, so the figure is for nine and not for one.
    for (int n = 1; n <= 9; ++n) benchmark::DoNotOptimize(jyotish::computeVarshaphala(t, n, kDelhi));
  }
}
BENCHMARK(BM_NineAnnualReturns)->Unit(benchmark::kMicrosecond);

void BM_NineAnnualReturnsWithShadbalaYearLord(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    // Without the jyotish:: prefix this resolves to the engine's computeVarshaphala, not the one
    // timed in BM_NineAnnualReturns.
    for (int n = 1; n <= 9; ++n) benchmark::DoNotOptimize(computeVarshaphala(t, n, kDelhi));
  }
}
BENCHMARK(BM_NineAnnualReturnsWithShadbalaYearLord)->Unit(benchmark::kMicrosecond);

void BM_NineTithiPraveshas(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    for (int n = 1; n <= 9; ++n) benchmark::DoNotOptimize(computeTithiPravesha(t, n, kDelhi));
  }
}
BENCHMARK(BM_NineTithiPraveshas)->Unit(benchmark::kMicrosecond);

void BM_Matching(benchmark::State& state) {
  // Both charts are built before the loop, so only the matching is timed, on the same pair each
  // round.
  const RashiChart a = computeRashiChart(kStart, kDelhi), b = computeRashiChart(kPartner, kMumbai);
  for (auto _ : state) benchmark::DoNotOptimize(jyotish::computeRelationshipMatching(a, b));
}
BENCHMARK(BM_Matching)->Unit(benchmark::kMicrosecond);

void BM_AshtakavargaAndYogas(benchmark::State& state) {
  const RashiChart a = computeRashiChart(kStart, kDelhi);
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeAshtakavarga(a, {true}));
    // Called with default options, whereas fullStudy passes its own options and the D9 chart.
    benchmark::DoNotOptimize(computeYogas(a));
  }
}
BENCHMARK(BM_AshtakavargaAndYogas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kirav::engine
