// Rise/set and eclipse timings: a cold sunrise (every memo table emptied), a year of daily
// sunrises as the almanac asks for them, and a century of eclipses for one place.

#include <benchmark/benchmark.h>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k2024 = 1704067200000;  // 2024-01-01T00:00Z
const GeoLocation kDelhi{28.6139, 77.209, 0.0};

// One sunrise with nothing memoised: the day's sidereal record, the 4-day interpolant and the
// day scan are all built.
void BM_SunriseCold(benchmark::State& state) {
  int64_t day = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearRiseSetMemo();
    state.ResumeTiming();
    benchmark::DoNotOptimize(getSunrise(k2024 + (day++ % 365) * kDayMs, kDelhi));
  }
}
BENCHMARK(BM_SunriseCold)->Unit(benchmark::kMicrosecond);

// 365 consecutive days, the first call of each day: each day is scanned once; interpolants
// are shared by 4 days.
void BM_SunriseYearOfDays(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    clearRiseSetMemo();
    state.ResumeTiming();
    for (int d = 0; d < 365; ++d) benchmark::DoNotOptimize(getSunrise(k2024 + d * kDayMs, kDelhi));
  }
  state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_SunriseYearOfDays)->Unit(benchmark::kMillisecond);

// A memoised sunrise: what every later question about the same day costs.
void BM_SunriseWarm(benchmark::State& state) {
  getSunrise(k2024, kDelhi);
  for (auto _ : state) benchmark::DoNotOptimize(getSunrise(k2024, kDelhi));
}
BENCHMARK(BM_SunriseWarm)->Unit(benchmark::kMicrosecond);

void BM_MoonriseCold(benchmark::State& state) {
  int64_t day = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearRiseSetMemo();
    state.ResumeTiming();
    benchmark::DoNotOptimize(getMoonrise(k2024 + (day++ % 365) * kDayMs, kDelhi));
  }
}
BENCHMARK(BM_MoonriseCold)->Unit(benchmark::kMicrosecond);

// Every eclipse of 1950-2049 seen from one place, all memo tables emptied first.
void BM_EclipsesCentury(benchmark::State& state) {
  const Instant start = -631152000000, end = 2524607999999;  // 1950-01-01 .. 2049-12-31
  size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearEclipseMemo();
    clearElongationMemo();
    state.ResumeTiming();
    count = computeEclipsesInRange(start, end, kDelhi).size();
  }
  state.counters["eclipses"] = static_cast<double>(count);
}
BENCHMARK(BM_EclipsesCentury)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kirav::engine
