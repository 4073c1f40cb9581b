// A year of festivals for one place and region, a ten-year festival table, and a year of
// muhurta scores; memo tables are emptied before each round so every round starts cold.

#include <benchmark/benchmark.h>

#include "kirav/engine/almanac-tables.hpp"
#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/festivals.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/muhurta-rules.hpp"
#include "kirav/engine/rise-set.hpp"

namespace kirav::engine {
namespace {

// Times year-sized searches for one place in Indian time. Each loop calls coldStart first, with
// the clock paused, so the timed call has to fill the rise/set, elongation and eclipse tables
// again.
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

// The zone is given as minutes east of UTC: 330 is +05:30. Both callers pass a string literal as
// region, which lives as long as the program.
PanchangOptions indianTime(const char* region) {
  PanchangOptions o;
  o.timezone = Timezone::parse("330");
  o.region = region;
  return o;
}
const PanchangOptions kIndianTime = indianTime("all");
const PanchangOptions kUttarPradesh = indianTime("uttar-pradesh");

// Must be called inside the timing loop, since it pauses and resumes that loop's clock.
void coldStart(benchmark::State& state) {
  state.PauseTiming();
  clearRiseSetMemo();
  clearElongationMemo();
  clearEclipseMemo();
  state.ResumeTiming();
}

void BM_FestivalYear(benchmark::State& state) {
  const PanchangOptions& o = kUttarPradesh;
  int year = 2001;
  for (auto _ : state) {
    coldStart(state);
    benchmark::DoNotOptimize(computeFestivalsForYear(year, kDelhi, o));
    // Years run from 2001 to 2099 and then start again, so a long run stays within that range and
    // averages over different years.
    year = year == 2099 ? 2001 : year + 1;
  }
}
BENCHMARK(BM_FestivalYear)->Unit(benchmark::kMillisecond);

void BM_FestivalTableTenYears(benchmark::State& state) {
  AlmanacTableOptions o;
  o.location = kDelhi;
  o.timezoneOffsetMinutes = 330;
  o.startYear = 2021;
  o.endYear = 2030;
  for (auto _ : state) {
    coldStart(state);
    benchmark::DoNotOptimize(buildFestivalsTable(o));
  }
}
// The round count is fixed at two instead of being chosen by the library. Both rounds build the
// same table, and coldStart keeps the second from profiting from the first.
BENCHMARK(BM_FestivalTableTenYears)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MuhurtaYear(benchmark::State& state) {
  MuhurtaSearchOptions o;
  o.panchang = kIndianTime;
  int year = 2001;
  for (auto _ : state) {
    coldStart(state);
    benchmark::DoNotOptimize(computeAuspiciousDatesForYear(year, vivahRule, kDelhi, o));
    year = year == 2099 ? 2001 : year + 1;
  }
}
BENCHMARK(BM_MuhurtaYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirav::engine
