// How long the URL test of every service request takes.

#include <benchmark/benchmark.h>

#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"

namespace kr = kirav::runtime;

// Times parsing alone, then the policy's test, then resolving a path against a base URL; each
// result goes through DoNotOptimize so the compiler can't drop a call whose result is unused.
static void BM_ParseUrl(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kr::parseUrl("https://data.example.com/rest/v1/profiles?select=id,name&order=created_at.desc"));
  }
}
BENCHMARK(BM_ParseUrl);

static void BM_PolicyAllows(benchmark::State& state) {
  // Built before the loop, so the setup stays out of the measured time.
  auto policy = kr::createDesktopServicePolicy(
      {"https://api.example.com", "https://gql.example.com/v1/graphql", "https://data.example.com"}, false);
  for (auto _ : state) {
    // One iteration makes two checks, so the reported time covers both.
    benchmark::DoNotOptimize(policy.allows("https://data.example.com/rest/v1/profiles?select=id,name"));
    benchmark::DoNotOptimize(policy.allows("https://api.example.com/jyotish/basic-chart-analysis/research"));
  }
}
BENCHMARK(BM_PolicyAllows);

static void BM_ResolveApiUrl(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::resolveApiUrl("/duzeziri/chat", {"https://api.example.com/base", false}));
  }
}
BENCHMARK(BM_ResolveApiUrl);
