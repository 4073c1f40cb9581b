// How quickly the core's threads hand work over: a task posted to the core thread until it
// runs, and a stop requested on a calculation until the calculation has failed with AbortError
// (the calculation checks its token at task checkpoints).

#include <benchmark/benchmark.h>

#include <future>
#include <latch>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/executor.hpp"

namespace kr = kirav::runtime;

static void BM_CorePostToRun(benchmark::State& state) {
  kr::ThreadExecutor core;
  for (auto _ : state) {
    std::promise<void> ran;
    core.post([&] { ran.set_value(); });
    ran.get_future().wait();
  }
}
BENCHMARK(BM_CorePostToRun)->UseRealTime();

// Reported time per iteration = request_stop() until the calculation has thrown AbortError.
static void BM_CancelToAbortError(benchmark::State& state) {
  kr::ThreadCalculationPool pool;
  for (auto _ : state) {
    state.PauseTiming();
    std::latch started(1);
    std::promise<void> aborted;
    auto stop = pool.submit([&](std::stop_token token) {
      auto checkpoint = kr::createTaskCheckpoint(token);
      started.count_down();
      try {
        for (;;) {
          checkpoint();
          // A slice of calculation between checkpoints.
          double x = 0;
          for (int i = 0; i < 2'000; ++i) benchmark::DoNotOptimize(x += i * 1e-9);
        }
      } catch (const kr::AbortError&) {
        aborted.set_value();
      }
    });
    started.wait();
    state.ResumeTiming();
    stop.request_stop();
    aborted.get_future().wait();
  }
}
BENCHMARK(BM_CancelToAbortError)->UseRealTime()->Unit(benchmark::kMicrosecond);
