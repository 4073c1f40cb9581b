// The daily almanac with every section for 365 consecutive days at one place: cold (every memo
// table and the shared interpolants emptied first) and warm (the same year again), with the
// request caches' hit rate.

#include <benchmark/benchmark.h>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/ephemeris-cache.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/panchang.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k2024Noon = 1704090600000;  // 2024-01-01T06:30Z, noon IST

void clearAllMemo() {
  clearRiseSetMemo();
  clearEclipseMemo();
  clearElongationMemo();
  clearNewYearMemo();
  EphemerisCache::clearShared();
}

void runYear(benchmark::State& state, bool cold) {
  CacheCounts counts;
  PanchangOptions options;
  options.timezone = 330;
  options.cacheCounts = &counts;
  if (!cold)
    for (int d = 0; d < 365; ++d) getDailyPanchang(k2024Noon + d * kDayMs, TRADITIONAL_REFERENCE, options);
  counts = {};
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      clearAllMemo();
      state.ResumeTiming();
    }
    for (int d = 0; d < 365; ++d)
      benchmark::DoNotOptimize(getDailyPanchang(k2024Noon + d * kDayMs, TRADITIONAL_REFERENCE, options));
  }
  state.SetItemsProcessed(state.iterations() * 365);
  const double total = static_cast<double>(counts.hits + counts.misses);
  state.counters["cacheHitRate"] = total > 0 ? static_cast<double>(counts.hits) / total : 0;
  state.counters["cacheCallsPerDay"] = total / static_cast<double>(state.iterations() * 365);
  // Seconds per day (printed with an SI prefix: 200u is 0.2 ms).
  state.counters["secondsPerDay"] = benchmark::Counter(static_cast<double>(state.iterations() * 365),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DailyPanchangYearCold(benchmark::State& state) { runYear(state, true); }
BENCHMARK(BM_DailyPanchangYearCold)->Unit(benchmark::kMillisecond);

void BM_DailyPanchangYearWarm(benchmark::State& state) { runYear(state, false); }
BENCHMARK(BM_DailyPanchangYearWarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirav::engine
