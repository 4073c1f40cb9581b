// Positions: the nine sidereal grahas of one instant against Swiss Ephemeris for the same
// bodies, the Moon's series, and an interpolated cache hit. Each iteration moves the instant so
// no memo table answers for the series benchmarks.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/ephemeris-cache.hpp"
#include "kirav/engine/moon.hpp"
#include "kirav/engine/sun.hpp"
#include "kirav/engine/time-scales.hpp"

#include <swephexp.h>

namespace {
// Counts every allocation of the binary, so a benchmark can show that its loop makes none.
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// GCC 12 pairs the replaced operator new with free() and warns, though both sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace kirav::engine {
namespace {

constexpr Instant k2024 = 1'704'067'200'000;
constexpr Instant kStep = 3'600'017;  // an odd step: a new TT day value every iteration

void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_NineSiderealGrahas(benchmark::State& state) {
  Instant t = k2024;
  const long before = gAllocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(siderealGrahaLongitudes(t));
    t += kStep;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_NineSiderealGrahas);

void BM_MoonApparentLongitude(benchmark::State& state) {
  Instant t = k2024;
  const long before = gAllocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(moonApparentLongitude(t));
    t += kStep;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_MoonApparentLongitude);

// The osculating node: three evaluations of the lunar direction with the node's latitude series.
void BM_OsculatingLunarNode(benchmark::State& state) {
  Instant t = k2024;
  for (auto _ : state) {
    benchmark::DoNotOptimize(osculatingLunarNode(t));
    t += kStep;
  }
}
BENCHMARK(BM_OsculatingLunarNode);

void BM_SunApparentLongitude(benchmark::State& state) {
  Instant t = k2024;
  const long before = gAllocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(sunApparentLongitude(t));
    t += kStep;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_SunApparentLongitude);

// Lookups inside one already-built Moon block: the almanac's common case.
void BM_EphemerisCacheMoonHit(benchmark::State& state) {
  EphemerisCache cache;
  const Instant blockStart = (k2024 / EphemerisCache::kMoonBlockMs) * EphemerisCache::kMoonBlockMs;
  (void)cache.getMoon(blockStart);
  Instant t = blockStart + 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.getMoon(t));
    t += 61'001;
    if (t >= blockStart + EphemerisCache::kMoonBlockMs) t = blockStart + 1;
  }
  state.counters["misses"] = static_cast<double>(cache.misses());
}
BENCHMARK(BM_EphemerisCacheMoonHit);

// The same bodies from Swiss Ephemeris files: Sun, Moon, five planets and the mean node, at a
// moving TT Julian day (Ketu follows from Rahu).
void BM_NineGrahasSwissEphemeris(benchmark::State& state) {
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  const int bodies[] = {SE_SUN, SE_MOON, SE_MARS, SE_MERCURY, SE_JUPITER, SE_VENUS, SE_SATURN, SE_MEAN_NODE};
  Instant t = k2024;
  double x[6];
  char err[AS_MAXCH];
  for (auto _ : state) {
    const double jd = daysSinceJ2000TT(t) + 2451545.0;
    for (int b : bodies) {
      if (swe_calc(jd, b, SEFLG_SWIEPH, x, err) < 0) state.SkipWithError(err);
      benchmark::DoNotOptimize(x[0]);
    }
    t += kStep;
  }
}
BENCHMARK(BM_NineGrahasSwissEphemeris);

}  // namespace
}  // namespace kirav::engine
