// Laying the kundali document out natively: the guidebook from its prepared facts, the one-page
// report with its fit search (at full scale and with content that forces the halving search),
// and a long paragraph's line breaking.

#include <benchmark/benchmark.h>

#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/document-facts.hpp"
#include "kirav/reports/prepare-report.hpp"
#include "kirav/reports/report-document.hpp"
#include "kirav/reports/report-layout.hpp"

namespace kirav::reports {
namespace {

constexpr engine::Instant kBirth = 641'532'600'000;  // 1990-05-01T03:30:00Z
constexpr engine::Instant kNow = 1'766'000'000'000;  // December 2025

ReportDocumentFacts factsOf(std::string_view kind) {
  const ReportProfile profile{"Asha Rao", "female",     engine::toIsoString(kBirth), 18.5204, 73.8567, "Asia/Kolkata",
                              330,        "Pune, India"};
  return readReportDocumentFacts(*prepareNativeReportContent(createNativeReportJob(kind, profile, kNow)));
}

void BM_LayoutDocument(benchmark::State& state, std::string_view kind, int factLines) {
  const ReportDocumentFacts facts = factsOf(kind);
  const SectionBuilder saved = reportSectionBuilder();
  if (factLines > 0) {
    reportSectionBuilder() = [factLines](const SectionContext&, std::string_view id) {
      // Only the facts grow; the other parts are a point tall, so the search has room to work.
      std::vector<Box> out;
      if (id != "one-page-facts") return std::vector<Box>{spacer(1)};
      for (int i = 0; i < factLines; ++i) out.push_back(paragraph("Fact " + std::to_string(i) + " of the birth"));
      return out;
    };
  }
  std::size_t operations = 0;
  for (auto _ : state) {
    const LaidOutReport r = kiravPrepareReportDocument(facts, {});
    operations = r.operations.size();
    benchmark::DoNotOptimize(r);
  }
  reportSectionBuilder() = saved;
  state.counters["operations"] = double(operations);
}
BENCHMARK_CAPTURE(BM_LayoutDocument, guidebook, "guidebook", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutDocument, one_page_full_scale, "one-page", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutDocument, one_page_fit_search, "one-page", 36)->Unit(benchmark::kMillisecond);

void BM_BreakLongParagraph(benchmark::State& state) {
  std::string text;
  while (text.size() < 4000) text += "Tiruvananthapuram, Kerala 695001, India. ";
  const Box p = paragraph(text);
  for (auto _ : state) benchmark::DoNotOptimize(layoutBoxes(p, 200));
}
BENCHMARK(BM_BreakLongParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kirav::reports
