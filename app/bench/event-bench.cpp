// What an almanac event costs the core before it leaves for the page: the snapshot written as
// JSON text (the window's sink writes exactly this), and its size.

#include <benchmark/benchmark.h>

#include <memory>

#include "kirav/app/bridge.hpp"
#include "kirav/runtime/executor.hpp"

namespace {

using namespace kirav::app;

kirav::runtime::Json settledSnapshot() {
  auto core = std::make_shared<kirav::runtime::ManualExecutor>();
  auto calc = std::make_shared<kirav::runtime::ManualCalculationPool>();
  Bridge bridge{[] { return std::int64_t{1'774'008'000'000}; }, {core, calc}};
  kirav::runtime::Json snapshot;
  bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", [&](Outcome o) { snapshot = o.result(); });
  while (calc->runAll() + core->runPending() > 0) {
  }
  return snapshot;
}

void BM_WriteAlmanacEvent(benchmark::State& state) {
  const auto snapshot = settledSnapshot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = kirav::runtime::writeJson(snapshot);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteAlmanacEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
