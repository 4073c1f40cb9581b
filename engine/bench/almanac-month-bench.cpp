// A month grid and a month's festival list at one place and region, cold (memo tables emptied
// before each round) and warm.

#include <benchmark/benchmark.h>

#include "kirav/engine/almanac-month.hpp"
#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

// Times the month grid and the monthly festival list for Delhi with one fixed set of options. The
// cold run empties the rise-set, elongation and eclipse memos with the clock paused, so only the
// computation is measured. The warm run repeats October 2025 and leaves the memos filled.
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

PanchangOptions options() {
  PanchangOptions o;
  o.timezone = Timezone::parse("Asia/Kolkata");
  o.region = "uttar-pradesh";
  return o;
}

void BM_MonthGridCold(benchmark::State& state) {
  const PanchangOptions o = options();
  int month = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearRiseSetMemo();
    clearElongationMemo();
    clearEclipseMemo();
    state.ResumeTiming();
    // Month 13 gives year 2001 + 1 and month 1 + 1, February 2002. The counter wraps after 1,176
    // months, at the end of 2098.
    benchmark::DoNotOptimize(computeMonthGrid(2001 + month / 12, month % 12 + 1, kDelhi, o));
    month = (month + 1) % (98 * 12);
  }
}
BENCHMARK(BM_MonthGridCold)->Unit(benchmark::kMillisecond);

void BM_MonthGridWarm(benchmark::State& state) {
  const PanchangOptions o = options();
  for (auto _ : state) benchmark::DoNotOptimize(computeMonthGrid(2025, 10, kDelhi, o));
}
BENCHMARK(BM_MonthGridWarm)->Unit(benchmark::kMillisecond);

void BM_MonthFestivalList(benchmark::State& state) {
  const PanchangOptions o = options();
  int month = 0;
  // No memo is emptied here, so entries left by earlier calls can be reused.
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeFestivalListForMonth(2001 + month / 12, month % 12 + 1, kDelhi, o));
    month = (month + 1) % (98 * 12);
  }
}
BENCHMARK(BM_MonthFestivalList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirav::engine
