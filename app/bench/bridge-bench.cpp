#include <benchmark/benchmark.h>

#include <memory>

#include "commands/schemas.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/runtime/executor.hpp"

namespace {

using namespace kirav::app;

struct ManualBridge {
  std::shared_ptr<kirav::runtime::ManualExecutor> core = std::make_shared<kirav::runtime::ManualExecutor>();
  std::shared_ptr<kirav::runtime::ManualCalculationPool> calc =
      std::make_shared<kirav::runtime::ManualCalculationPool>();
  Bridge bridge{[] { return std::int64_t{1'774'008'000'000}; }, {core, calc}};
  ManualBridge() { core->runPending(); }
};

// A whole command from argument text to checked result, in the core: parse, argument schema,
// the row's handler on the core executor, result schema. The hand-over between threads is
// measured on its own (runtime executor benchmarks).
void BM_InvokeTimeNow(benchmark::State& state) {
  ManualBridge b;
  for (auto _ : state) {
    b.bridge.invokeText("time_now", "{}", [](Outcome o) { benchmark::DoNotOptimize(o.ok()); });
    b.core->runPending();
  }
}
BENCHMARK(BM_InvokeTimeNow);

void BM_InvokeStepDateArguments(benchmark::State& state) {
  // A refused call: parse and argument schema only, the path of every almanac action's check.
  ManualBridge b;
  for (auto _ : state) {
    b.bridge.invokeText("panchang_step_date", R"({"days":1000})", [](Outcome o) { benchmark::DoNotOptimize(o.ok()); });
  }
}
BENCHMARK(BM_InvokeStepDateArguments);

void BM_RejectUnknownCommand(benchmark::State& state) {
  ManualBridge b;
  for (auto _ : state) {
    b.bridge.invokeText("no_such_command", "{}", [](Outcome o) { benchmark::DoNotOptimize(o.ok()); });
  }
}
BENCHMARK(BM_RejectUnknownCommand);

kirav::runtime::Json almanacSnapshot() {
  ManualBridge b;
  kirav::runtime::Json snapshot = kirav::runtime::Json::object();
  b.bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", [&](Outcome o) {
    if (o.ok()) snapshot = o.result();
  });
  while (b.core->runPending() + b.calc->runAll() > 0) {
  }
  return snapshot;
}

// The strict check of a whole almanac snapshot (eight cards), as every panchang_* reply and
// "panchang" event passes it.
void BM_CheckAlmanacSnapshot(benchmark::State& state) {
  const kirav::runtime::Json snapshot = almanacSnapshot();
  if (snapshot["cards"].empty()) {
    state.SkipWithError("no snapshot");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(panchangSnapshotSchema().validate(snapshot).has_value());
}
BENCHMARK(BM_CheckAlmanacSnapshot);

// The same check building the normalised copy, as values from outside get it.
void BM_CheckAndCopyAlmanacSnapshot(benchmark::State& state) {
  const kirav::runtime::Json snapshot = almanacSnapshot();
  for (auto _ : state) benchmark::DoNotOptimize(panchangSnapshotSchema().check(snapshot).ok());
}
BENCHMARK(BM_CheckAndCopyAlmanacSnapshot);

}  // namespace
