#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

// One Labs keystroke from argument text to the checked snapshot in the core: the edit,
// detection, the input record's write, the history timer, the metres' key (the analysis runs
// on the pool and is not part of it) and the snapshot with its schema. Each iteration types
// one more letter of a verse, so every keystroke is a new passage.
void BM_LabsKeystrokeToSnapshot(benchmark::State& state) {
  ManualBridge b;
  b.bridge.invokeText("labs_show", R"({"active":true})", [](Outcome) {});
  b.core->runPending();
  b.calc->runAll();
  b.core->runPending();
  const std::string verse =
      "karmaNy evAdhikAras te mA phaleSu kadAcana mA karmaphalahetur bhUr mA te saGgo 'stv akarmaNi ";
  std::size_t n = 0;
  for (auto _ : state) {
    n = n % verse.size() + 1;
    const std::string args = std::string(R"({"text":")") + verse.substr(0, n) + "\"}";
    bool ok = false;
    // The answer waits for the metres; the keystroke's own work is the edit up to its snapshot,
    // so the pool's run and its settling are outside the measured time.
    b.bridge.invokeText("labs_edit", args, [&](Outcome o) { ok = o.ok(); });
    b.core->runPending();
    state.PauseTiming();
    b.calc->runAll();
    b.core->runPending();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_LabsKeystrokeToSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
