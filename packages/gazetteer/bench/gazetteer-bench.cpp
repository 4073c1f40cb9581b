// Searching the embedded table, and what its first use costs (unpacking and checking it).
#include <benchmark/benchmark.h>

#include "kirav/gazetteer/gazetteer.hpp"

namespace {

using kirav::gazetteer::embeddedGazetteer;

// Three-letter prefixes, among them the busiest ones of the table ("san", "new", "bad").
void BM_SearchThreeLetters(benchmark::State& state) {
  const auto g = embeddedGazetteer();
  if (!g) return state.SkipWithError("no place table in this build");
  static const char* kPrefixes[] = {"san", "new", "bad", "var", "kra", "zur", "mum", "sao", "वार", "ber"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(g->search(kPrefixes[i++ % std::size(kPrefixes)], 5));
}
BENCHMARK(BM_SearchThreeLetters);

// The worst a query can be: one letter, the longest run of keys.
void BM_SearchOneLetter(benchmark::State& state) {
  const auto g = embeddedGazetteer();
  if (!g) return state.SkipWithError("no place table in this build");
  for (auto _ : state) benchmark::DoNotOptimize(g->search("s", 5));
}
BENCHMARK(BM_SearchOneLetter);

void BM_SearchWholeName(benchmark::State& state) {
  const auto g = embeddedGazetteer();
  if (!g) return state.SkipWithError("no place table in this build");
  for (auto _ : state) benchmark::DoNotOptimize(g->search("Varanasi", 5));
}
BENCHMARK(BM_SearchWholeName);

void BM_FirstUse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kirav::gazetteer::unpackEmbeddedGazetteer());
}
BENCHMARK(BM_FirstUse)->Unit(benchmark::kMillisecond);

}  // namespace
