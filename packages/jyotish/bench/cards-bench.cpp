// The card contexts of a finished overview: all personal views together, one card, reading a
// Vimshottari card back, and a D1 research plan.

#include <benchmark/benchmark.h>

#include "../tests/card-fixtures.hpp"
#include "kirav/jyotish/card-readers.hpp"
#include "kirav/jyotish/research-plan.hpp"
#include "kirav/jyotish/study-contexts.hpp"

namespace kirav::jyotish {
namespace {

namespace fx = testing;

const fx::FixtureStudies& fixture() {
  static const fx::FixtureStudies f = fx::fixtureStudies(fx::fixtureProfile(fx::kAshaProfile));
  return f;
}

void BM_AllPersonalCardContexts(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(overviewChatContexts(f.studies, *f.foundation.chart, f.profile));
}
BENCHMARK(BM_AllPersonalCardContexts)->Unit(benchmark::kMicrosecond);

// The largest personal card (the 120-year reference) and a small one.
void BM_OneCardContext(benchmark::State& state) {
  const auto& f = fixture();
  const std::string_view view = state.range(0) ? "dashaReference" : "mangal";
  state.SetLabel(std::string(view));
  for (auto _ : state) benchmark::DoNotOptimize(overviewChatContexts(f.studies, *f.foundation.chart, f.profile, view));
}
BENCHMARK(BM_OneCardContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadDashaSnapshot(benchmark::State& state) {
  const auto& f = fixture();
  const auto contexts = overviewChatContexts(f.studies, *f.foundation.chart, f.profile);
  const Json& card = *contexts.contexts.at(state.range(0) ? "dashaReference" : "dasha");
  state.SetLabel(state.range(0) ? "reference" : "active");
  for (auto _ : state) benchmark::DoNotOptimize(readDashaSnapshot(card));
}
BENCHMARK(BM_ReadDashaSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_D1ResearchPlan(benchmark::State& state) {
  const auto& chart = *fixture().foundation.chart;
  std::vector<ResearchPosition> positions;
  for (const auto& p : chart.planets) positions.push_back({p.planet, p.rashi.name, p.house, p.isRetrograde});
  for (auto _ : state) benchmark::DoNotOptimize(chartResearchPlan(positions, "D1"));
}
BENCHMARK(BM_D1ResearchPlan)->Unit(benchmark::kMicrosecond);

// The whole divisional card of D1, research plan with its dignities, lords and aspects included.
void BM_D1ChartCardContext(benchmark::State& state) {
  const auto& f = fixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(divisionalChartStudyContext(f.profile, f.foundation, "D1", fx::kStudyAt));
}
BENCHMARK(BM_D1ChartCardContext)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kirav::jyotish
