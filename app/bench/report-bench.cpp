// From a generation's start to the PDF held in the core, per kind, with the real preparation
// and the locked-down engine process (one per request, as in the application). Reported: the
// time per report and its PDF size.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "kirav/app/report-controller.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/executor.hpp"

namespace {

using namespace kirav;

std::filesystem::path buildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

void BM_ReportGenerateToOutput(benchmark::State& state, const char* kind) {
  const auto engine = buildFolder() / "bin" / "kirav-report-engine";
  if (!std::filesystem::exists(engine)) return state.SkipWithError("kirav-report-engine is not built");
  runtime::ManualExecutor core{1767225600000};
  runtime::ManualCalculationPool calc;
  app::ReportServices services;
  services.engine = app::nativeReportEngine(engine);
  services.clock = [] { return std::int64_t{1767225600000}; };
  app::ReportController controller(std::move(services), app::CoreThreads{&core, &calc, {}});
  const reports::ReportProfile profile{"Asha Rao",     "female", engine::toIsoString(641539800000), 18.5204, 73.8567,
                                       "Asia/Kolkata", 330,      "Pune, Maharashtra, India"};
  std::size_t bytes = 0;
  for (auto _ : state) {
    controller.clear();
    controller.generate(app::ReportInput{profile, {}, kind, std::nullopt});
    while (calc.runAll() + core.runPending() > 0) {
    }
    const auto pdf = controller.outputPdf();
    if (!pdf) {
      const std::string why = "no PDF: " + controller.snapshot().dump();
      return state.SkipWithError(why.c_str());
    }
    bytes = pdf->bytes.size();
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(BM_ReportGenerateToOutput, one_page, "one-page")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_ReportGenerateToOutput, guidebook, "guidebook")->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
