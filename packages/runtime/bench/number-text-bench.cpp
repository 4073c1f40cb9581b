// Number text and the JSON writer on the values the application writes most: coordinates,
// degrees within a sign, instants, and a typical study record.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kr = kirav::runtime;

namespace {

// Builds the input that the two number benchmarks cycle through, so each timing averages four
// kinds of value in equal shares, 256 of each. The constant seed gives a build the same sequence
// on every run, which keeps results comparable. The JSON benchmarks use typicalRecord instead,
// built before their loops so that only the writing is timed.
std::vector<double> sampleValues() {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> degrees(0, 360);
  std::vector<double> v;
  for (int i = 0; i < 1024; ++i) {
    switch (i % 4) {
      case 0:
        v.push_back(degrees(rng));
        break;  // 17 digits
      case 1:
        // An integer from 0 to 99999 over 100 has at most two decimals: 12345 gives 123.45.
        v.push_back(static_cast<double>(rng() % 100000) / 100.0);
        break;  // short decimals
      case 2:
        v.push_back(static_cast<double>(1'700'000'000'000 + rng() % 1'000'000'000));
        break;  // instants
      default:
        // Stays under 360 * 1e-9 = 3.6e-7, below the 1e-6 where JavaScript number text switches to
        // an exponent.
        v.push_back(degrees(rng) * 1e-9);
        break;  // exponent form
    }
  }
  return v;
}

void BM_NumberToString(benchmark::State& state) {
  const auto values = sampleValues();
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index, 1024 going back to 0. It relies on sampleValues returning 1024
    // values, a power of two; a shorter array would be read past its end.
    benchmark::DoNotOptimize(kr::numberToString(values[i++ & 1023]));
  }
}
BENCHMARK(BM_NumberToString);

void BM_ToFixed(benchmark::State& state) {
  const auto values = sampleValues();
  const int digits = static_cast<int>(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kr::toFixed(values[i++ & 1023], digits));
  }
}
BENCHMARK(BM_ToFixed)->Arg(1)->Arg(2)->Arg(6)->Arg(20)->Arg(40);

kr::Json typicalRecord() {
  kr::Json planets = kr::Json::array();
  const char* names[] = {"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn", "Rahu", "Ketu"};
  for (int i = 0; i < 9; ++i) {
    // Each inner list starts with a string key, so nlohmann builds an object from the outer one;
    // only i = 6, Saturn, is retrograde.
    planets.push_back({{"name", names[i]},
                       {"longitude", 12.345678901234 * (i + 1)},
                       {"sign", i % 12},
                       {"degree", 7.25 + i},
                       {"retrograde", i == 6},
                       {"nakshatra", {{"index", i * 3}, {"pada", 1 + i % 4}}}});
  }
  return {{"version", 1},
          {"birthInstant", 1'700'000'000'000},
          {"location", {{"label", "Varanasi, Uttar Pradesh, India"}, {"latitude", 25.3176}, {"longitude", 82.9739}}},
          {"timezone", "Asia/Kolkata"},
          {"ayanamsa", 24.1234567},
          {"planets", planets}};
}

void BM_WriteJsonTypicalRecord(benchmark::State& state) {
  const kr::Json record = typicalRecord();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = kr::writeJson(record);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  // The total covers all iterations, and the library divides it by the elapsed time to report
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteJsonTypicalRecord);

void BM_WriteJsonTypicalRecordIndented(benchmark::State& state) {
  const kr::Json record = typicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(kr::writeJson(record, true));
}
BENCHMARK(BM_WriteJsonTypicalRecordIndented);

void BM_NlohmannDumpTypicalRecord(benchmark::State& state) {  // for scale: nlohmann's own writer
  const kr::Json record = typicalRecord();
  for (auto _ : state) benchmark::DoNotOptimize(record.dump());
}
BENCHMARK(BM_NlohmannDumpTypicalRecord);

}  // namespace
