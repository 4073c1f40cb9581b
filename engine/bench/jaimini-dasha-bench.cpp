// The Jaimini sign dashas (K. N. Rao's Chara and the Narayana dasha, each with its twelve
// antardashas per sign) from a chart already cast, and with the chart cast for each birth.

#include <benchmark/benchmark.h>

#include "kirav/engine/chart.hpp"
#include "kirav/engine/jaimini-dasha.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};
constexpr Instant kStart = 641'532'600'000;  // 1990-05-01T03:30:00Z
constexpr Instant kAsOf = 1'766'000'000'000;

Instant nextBirth(int64_t& i) { return kStart + (i++ % 500'000) * 7 * 60'000 + 13; }

// Twelve charts two hours apart, so every lagna and many lord placements take their turn.
std::vector<JaiminiPlacement> placements() {
  std::vector<JaiminiPlacement> out;
  for (int k = 0; k < 12; ++k) out.push_back(jaiminiPlacementOf(computeRashiChart(kStart + k * 7'200'000, kDelhi)));
  return out;
}

void BM_RaoCharaDasha(benchmark::State& state) {
  const auto charts = placements();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(computeRaoCharaDasha(charts[i++ % charts.size()], kStart, kAsOf));
}
BENCHMARK(BM_RaoCharaDasha)->Unit(benchmark::kMicrosecond);

void BM_NarayanaDasha(benchmark::State& state) {
  const auto charts = placements();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(computeNarayanaDasha(charts[i++ % charts.size()], kStart, kAsOf));
}
BENCHMARK(BM_NarayanaDasha)->Unit(benchmark::kMicrosecond);

void BM_NarayanaDashaWithItsChart(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const Instant t = nextBirth(i);
    benchmark::DoNotOptimize(computeNarayanaDasha(jaiminiPlacementOf(computeRashiChart(t, kDelhi)), t, kAsOf));
  }
}
BENCHMARK(BM_NarayanaDashaWithItsChart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kirav::engine
