// What the reader's snapshot costs the core once a window of five verses is loaded and its
// four layers (two transliterations, two translations) have their texts in the cache: the
// snapshot the page receives after every change, built and checked against its schema.

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/literature-fixture.hpp"
#include "commands/schemas.hpp"
#include "kirav/app/literature-controller.hpp"
#include "kirav/runtime/executor.hpp"

namespace {

using namespace kirav::app;
using kirav::runtime::Json;

struct LoadedReader {
  kirav::runtime::ManualExecutor core;
  kirav::runtime::ManualCalculationPool calc;
  std::shared_ptr<testing::GraphqlPeer> peer = std::make_shared<testing::GraphqlPeer>();
  std::shared_ptr<LiteratureController> controller;

  LoadedReader() {
    peer->answers = testing::gitaAnswers();
    LiteratureServices s;
    s.http = peer;
    s.graphqlEndpoint = "https://gql.example.test/v1/graphql";
    s.apiBaseUrl = "https://api.example.test";
    s.store = std::make_shared<kirav::runtime::MemoryKeyValueStore>();
    s.readingToken = [](auto ready) { ready("t"); };
    controller = std::make_shared<LiteratureController>(std::move(s), CoreThreads{&core, &calc, {}},
                                                        [](std::string_view, const Json&, std::uint64_t) {});
    controller->openReader("/gita/1", false);
    settle();
    // Four layers: the first SLP1 one becomes IAST; then Devanagari, and Hindi and Tamil translations.
    const char* layers[][2] = {{"transliteration", "HarvardKyoto"}, {"translation", "hi"}, {"translation", "ta"}};
    for (const auto& [name, value] : layers) {
      LiteratureController::LayerEdit add;
      add.action = "add";
      controller->editReaderLayers(add);
      const Json items = controller->readerSnapshot()["layers"]["items"];
      LiteratureController::LayerEdit change;
      change.action = "change";
      change.key = items.back()["key"];
      change.name = name;
      change.value = value;
      controller->editReaderLayers(change);
    }
    settle();
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      core.runPending();
      if (!calc.runAll() && core.pendingTasks() == 0) break;
    }
  }
};

void BM_ReaderSnapshotFourLayersFromCache(benchmark::State& state) {
  LoadedReader r;
  const Json first = r.controller->readerSnapshot();
  if (first["view"]["verses"][0]["layers"].size() != 4 || first["view"]["verses"][4]["layers"][3]["status"] != "ready")
    state.SkipWithError("the layers did not all load");
  const auto& schema = readerSnapshotSchema();
  for (auto _ : state) {
    Json s = r.controller->readerSnapshot();
    benchmark::DoNotOptimize(schema.validate(s));
  }
}
BENCHMARK(BM_ReaderSnapshotFourLayersFromCache)->Unit(benchmark::kMicrosecond);

}  // namespace
