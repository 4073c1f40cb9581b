// Creating a birth record from the form (the wall-time search at the birthplace included),
// and the date labels of a study card.

#include <benchmark/benchmark.h>

#include "kirav/jyotish/profile.hpp"
#include "kirav/jyotish/study-date.hpp"

namespace kirav::jyotish {
namespace {

constexpr engine::Instant kNow = 1'766'000'000'000;

void BM_CreateJyotishProfile(benchmark::State& state) {
  JyotishForm form{"Asha", "female", "1990-05-01", "06:30:15", defaultJyotishBirthplace()};
  JyotishForm west{"Ben", std::nullopt, "1987-11-01", "01:30", {"New York", "USA", 40.7, -74, "America/New_York"}};
  int i = 0;
  for (auto _ : state) {
    // Alternating zones keeps both the Kolkata and the New York clocks in play.
    benchmark::DoNotOptimize(createJyotishProfile((++i & 1) ? form : west, kNow));
  }
}
BENCHMARK(BM_CreateJyotishProfile);

void BM_FormatJyotishStudyDate(benchmark::State& state) {
  engine::Instant t = 999'670'500'000;
  for (auto _ : state) benchmark::DoNotOptimize(formatJyotishStudyDate(t += 3'600'000, "Asia/Kolkata"));
}
BENCHMARK(BM_FormatJyotishStudyDate);

}  // namespace
}  // namespace kirav::jyotish
