// Preparing a report's facts: the 29 tasks of the guidebook and the 8 of the one-page report
// for a birth seen before (warm memo tables, as a second generation finds them), the 29 for a
// fresh birth each round, and reading the prepared record back.

#include <benchmark/benchmark.h>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/prepare-report.hpp"

namespace kirav::reports {
namespace {

constexpr engine::Instant kBirth = 641'532'600'000;  // 1990-05-01T03:30:00Z
constexpr engine::Instant kNow = 1'766'000'000'000;  // December 2025

ReportProfile profileAt(engine::Instant birth) {
  return {"Asha Rao", "female", engine::toIsoString(birth), 18.5204, 73.8567, "Asia/Kolkata", 330, "Pune, India"};
}

void BM_PrepareWarm(benchmark::State& state, std::string_view kind) {
  const NativeReportJob job = createNativeReportJob(kind, profileAt(kBirth), kNow);
  (void)prepareNativeReportContent(job);
  for (auto _ : state) benchmark::DoNotOptimize(prepareNativeReportContent(job));
  state.counters["tasks"] = reportTaskCount(kind);
}
BENCHMARK_CAPTURE(BM_PrepareWarm, guidebook_29_tasks, "guidebook")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareWarm, one_page_8_tasks, "one-page")->Unit(benchmark::kMillisecond);

void BM_PrepareFreshBirth(benchmark::State& state) {
  int64_t i = 0;
  for (auto _ : state) {
    const NativeReportJob job =
        createNativeReportJob("guidebook", profileAt(kBirth + (i++ % 100'000) * 7 * 60'000 + 13), kNow);
    benchmark::DoNotOptimize(prepareNativeReportContent(job));
  }
}
BENCHMARK(BM_PrepareFreshBirth)->Unit(benchmark::kMillisecond);

void BM_ReadDocumentFacts(benchmark::State& state) {
  const PreparedReport prepared =
      prepareNativeReportContent(createNativeReportJob("guidebook", profileAt(kBirth), kNow));
  for (auto _ : state) benchmark::DoNotOptimize(readReportDocumentFacts(*prepared));
  state.counters["bytes"] = double(runtime::writeJson(*prepared).size());
}
BENCHMARK(BM_ReadDocumentFacts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kirav::reports
