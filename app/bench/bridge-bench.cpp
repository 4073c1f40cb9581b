#include <benchmark/benchmark.h>

#include "kirav/app/bridge.hpp"

namespace {

using namespace kirav::app;

// A whole command from argument text to checked result, as a transport calls it.
void BM_InvokeTimeNow(benchmark::State& state) {
  Bridge bridge([] { return std::int64_t{1'774'008'000'000}; });
  for (auto _ : state) {
    bridge.invokeText("time_now", "{}", [](Outcome o) { benchmark::DoNotOptimize(o.ok()); });
  }
}
BENCHMARK(BM_InvokeTimeNow);

void BM_RejectUnknownCommand(benchmark::State& state) {
  Bridge bridge;
  for (auto _ : state) {
    bridge.invokeText("no_such_command", "{}", [](Outcome o) { benchmark::DoNotOptimize(o.ok()); });
  }
}
BENCHMARK(BM_RejectUnknownCommand);

}  // namespace
