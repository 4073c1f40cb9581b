/*
 * Measures the cost of answering asset requests and of rendering the entry document. The lookup
 * benchmarks decompress the table before their timed loops, so the loops measure path search and
 * byte access alone.
 */
#include <benchmark/benchmark.h>

#include "kirav/shell/assets.hpp"

namespace {

using namespace kirav::shell;

void BM_LookupDeepLink(benchmark::State& state) {
  decompressAllAssets();
  for (auto _ : state) {
    const Asset& a = lookupAsset("/panchang/2026-03-20?observer=delhi");
    benchmark::DoNotOptimize(assetBytes(a).data());
  }
}
BENCHMARK(BM_LookupDeepLink);

void BM_LookupEveryAsset(benchmark::State& state) {
  decompressAllAssets();
  for (auto _ : state) {
    for (const auto& a : allAssets()) benchmark::DoNotOptimize(assetBytes(lookupAsset(a.path)).data());
  }
  // Counts single lookups, so the reported rate does not depend on how many assets the build
  // holds.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(allAssets().size()));
}
BENCHMARK(BM_LookupEveryAsset);

// One HTML response: a fresh nonce, the filled document and its policy.
void BM_RenderEntryDocument(benchmark::State& state) {
  const Asset& entry = lookupAsset("/");
  for (auto _ : state) benchmark::DoNotOptimize(renderHtml(entry));
}
BENCHMARK(BM_RenderEntryDocument);

}  // namespace
