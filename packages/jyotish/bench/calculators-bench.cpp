// The study calculators as the workspace runs them: the birth foundation, the eleven-study
// overview of a fresh birth (memo tables and the Saturn sign cache emptied) and of a birth
// seen before, a cache hit, and how long a stop request takes to reach AbortError in each task.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kirav/engine/eclipses.hpp"
#include "kirav/engine/ephemeris-cache.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/panchang-elements.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/sidereal-time.hpp"
#include "kirav/jyotish/foundation.hpp"
#include "kirav/jyotish/overview.hpp"
#include "kirav/jyotish/sade-sati.hpp"

namespace kirav::jyotish {
namespace {

using engine::Instant;
constexpr Instant kStart = 641'532'600'000;  // 1990-05-01T03:30:00Z
constexpr Instant kNow = 1'766'000'000'000;  // December 2025

// A fresh birth each round (an odd step of minutes), so no memo table answers for it.
BirthRecord nextBirth(int64_t& i) {
  return {kStart + (i++ % 500'000) * 7 * 60'000 + 13, 28.6139, 77.209, "Asia/Kolkata"};
}

void emptyMemoTables() {
  engine::clearRiseSetMemo();
  engine::clearSiderealDayMemo();
  engine::clearElongationMemo();
  engine::clearEclipseMemo();
  engine::clearNewYearMemo();
  engine::EphemerisCache::clearShared();
  clearSaturnSignCache();
}

void BM_FoundationCold(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const BirthRecord birth = nextBirth(i);
    emptyMemoTables();
    state.ResumeTiming();
    benchmark::DoNotOptimize(calculatePersonalJyotishAsync(birth, {}));
  }
}
BENCHMARK(BM_FoundationCold)->Unit(benchmark::kMillisecond);

void BM_OverviewCold(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const BirthRecord birth = nextBirth(i);
    const auto foundation = calculatePersonalJyotishAsync(birth, {});
    emptyMemoTables();
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        calculateOverviewStudiesAsync(birth, foundation->chart, foundation->panchang.nakshatra.index, kNow, {}));
  }
}
BENCHMARK(BM_OverviewCold)->Unit(benchmark::kMillisecond);

// The same birth again: the memo tables and the Saturn sign cache hold what it needs.
void BM_OverviewWarm(benchmark::State& state) {
  int64_t i = 0;
  const BirthRecord birth = nextBirth(i);
  const auto foundation = calculatePersonalJyotishAsync(birth, {});
  for (auto _ : state)
    benchmark::DoNotOptimize(
        calculateOverviewStudiesAsync(birth, foundation->chart, foundation->panchang.nakshatra.index, kNow, {}));
}
BENCHMARK(BM_OverviewWarm)->Unit(benchmark::kMillisecond);

void BM_OverviewCacheHit(benchmark::State& state) {
  int64_t i = 0;
  const BirthRecord birth = nextBirth(i);
  const auto foundation = calculatePersonalJyotishAsync(birth, {});
  const OverviewStudies all =
      calculateOverviewStudiesAsync(birth, foundation->chart, foundation->panchang.nakshatra.index, kNow, {});
  auto cache = createOverviewStudyCache();
  const std::string_view view = state.range(0) == 0 ? "dasha" : state.range(0) == 1 ? "annual" : "jaimini";
  cache->write(view, all);
  for (auto _ : state) benchmark::DoNotOptimize(cache->read(view, kNow + 1000));
}
BENCHMARK(BM_OverviewCacheHit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Stop requests at spread delays into a one-task run; the worst time from the request to
// AbortError (a run that ends first counts its time past the request, which is shorter).
void BM_StopToAbortError(benchmark::State& state) {
  static constexpr std::string_view kViews[] = {"mangal", "chalit", "ashtakavarga", "jaimini",  "kp",
                                                "annual", "dasha",  "sadeSati",     "transits", "dailyMoon"};
  const std::string_view view = kViews[state.range(0)];
  state.SetLabel(std::string(view));
  int64_t i = 0;
  double worstMs = 0;
  int aborted = 0;
  for (auto _ : state) {
    for (int delayUs : {0, 100, 300, 700, 1500, 3000, 6000}) {
      const BirthRecord birth = nextBirth(i);
      const auto foundation = calculatePersonalJyotishAsync(birth, {});
      emptyMemoTables();
      std::stop_source stop;
      std::atomic<std::int64_t> requestedNs{0};
      std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        requestedNs = std::chrono::steady_clock::now().time_since_epoch().count();
        stop.request_stop();
      });
      try {
        benchmark::DoNotOptimize(calculateOverviewStudiesAsync(
            birth, foundation->chart, foundation->panchang.nakshatra.index, kNow, StudySignal{stop.get_token()}, view));
        // A run that ends after the request without hearing it counts its time past it.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        if (const auto requested = requestedNs.load(); requested != 0 && now > requested)
          worstMs = std::max(worstMs, (now - requested) / 1e6);
      } catch (const runtime::AbortError&) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        worstMs = std::max(worstMs, (now - requestedNs.load()) / 1e6);
        ++aborted;
      }
      stopper.join();
    }
  }
  state.counters["worstStopMs"] = worstMs;
  state.counters["aborted"] = aborted;
}
BENCHMARK(BM_StopToAbortError)->DenseRange(0, 9)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirav::jyotish
