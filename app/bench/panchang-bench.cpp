#include <benchmark/benchmark.h>

#include <string>

#include "kirav/app/bridge.hpp"
#include "kirav/runtime/json-text.hpp"

namespace {

using namespace kirav::app;

constexpr std::int64_t kNow = 1'774'008'000'000;  // 2026-03-20T12:00:00Z

// The core's share of "change the date": the step, the day's almanac in the place's zone,
// the cards and the snapshot's JSON text, as the transport sends it to the page. Always a day
// not seen before, so the engine's memo tables do not answer for it.
void BM_StepDateToSnapshotText(benchmark::State& state) {
  Bridge bridge([] { return kNow; });
  bridge.invokeText("panchang_open", R"({"search":"?lat=40.7128&lng=-74.006&tz=America%2FNew_York&place=NY"})",
                    [](Outcome) {});
  for (auto _ : state) {
    bridge.invokeText("panchang_step_date", R"({"days":1})",
                      [](Outcome o) { benchmark::DoNotOptimize(kirav::runtime::writeJson(o.result()).size()); });
  }
}
BENCHMARK(BM_StepDateToSnapshotText)->Unit(benchmark::kMillisecond);

// The same for a change of place: a new zone each time.
void BM_SetPlaceToSnapshotText(benchmark::State& state) {
  Bridge bridge([] { return kNow; });
  bridge.invokeText("panchang_open", "{}", [](Outcome) {});
  const std::string places[] = {
      R"({"place":{"label":"Sydney","detail":"","latitude":-33.87,"longitude":151.21,"timezone":"Australia/Sydney"}})",
      R"({"place":{"label":"Pune","detail":"","latitude":18.52,"longitude":73.86,"timezone":"Asia/Kolkata"}})",
  };
  std::size_t i = 0;
  for (auto _ : state) {
    bridge.invokeText("panchang_set_place", places[i++ % 2],
                      [](Outcome o) { benchmark::DoNotOptimize(kirav::runtime::writeJson(o.result()).size()); });
  }
}
BENCHMARK(BM_SetPlaceToSnapshotText)->Unit(benchmark::kMillisecond);

}  // namespace
