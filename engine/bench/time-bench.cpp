/*
 * Times zone offset lookup, wall-time conversion, text formatting and the delta-T calculation with
 * Google Benchmark. Each function sets up its inputs before the timed loop and hands results to
 * DoNotOptimize so the compiler keeps the calls. Except in the fixed-offset case, the instant
 * advances on every pass.
 */
#include <benchmark/benchmark.h>

#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {
namespace {

constexpr Instant k2024 = 1'704'067'200'000;

// A named zone already in the zone table: the common case of an almanac day.
void BM_ResolveUtcOffsetNamedCached(benchmark::State& state) {
  const Timezone zone("America/New_York");
  // Resolved once before the loop so that the zone's first lookup is not timed.
  resolveUtcOffset(zone, k2024);
  Instant t = k2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(resolveUtcOffset(zone, t));
    t += 3'600'000;  // walk through the year's transitions
    if (t > k2024 + 366LL * kDayMs) t = k2024;
  }
}
BENCHMARK(BM_ResolveUtcOffsetNamedCached);

void BM_ResolveUtcOffsetFixed(benchmark::State& state) {
  const Timezone zone(330);
  for (auto _ : state) benchmark::DoNotOptimize(resolveUtcOffset(zone, k2024));
}
BENCHMARK(BM_ResolveUtcOffsetFixed);

void BM_WallTimeToUtcWithHint(benchmark::State& state) {
  const Timezone zone("Asia/Kolkata");
  Instant w = k2024;
  for (auto _ : state) {
    // The hint of 330 minutes is Kolkata's own offset, +05:30, so this times a correct hint.
    benchmark::DoNotOptimize(wallTimeToUtc(w, zone, 330));
    w += 60'000;
  }
}
BENCHMARK(BM_WallTimeToUtcWithHint);

void BM_WallTimeToUtcNoHint(benchmark::State& state) {
  const Timezone zone("Europe/London");
  Instant w = k2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wallTimeToUtc(w, zone));
    w += 3'600'000;
    if (w > k2024 + 366LL * kDayMs) w = k2024;
  }
}
BENCHMARK(BM_WallTimeToUtcNoHint);

void BM_FormatInZone(benchmark::State& state) {
  Instant t = k2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatInZone(t, 330.0));
    // A step of 1 min 1.001 s changes the minute, second and millisecond fields between passes.
    t += 61'001;
  }
}
BENCHMARK(BM_FormatInZone);

void BM_DeltaTSeconds(benchmark::State& state) {
  Instant t = k2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(deltaTSeconds(t));
    t += kDayMs;
  }
}
BENCHMARK(BM_DeltaTSeconds);

}  // namespace
}  // namespace kirav::engine
