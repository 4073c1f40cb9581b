// A synthetic 150-page report drawn into a PDF: 9,000 text operations (600 of them Sanskrit),
// 3,000 rectangles, 300 paths and 300 links. Reports the PDF's size beside the time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include "kirav/reports/pdf-render.hpp"

namespace {

using namespace kirav::reports;

// Builds one tall column: each y counts from the top of the whole report, not of a page. Page p
// fills the range from p * h to (p + 1) * h, so the content matches 150 page heights exactly when
// the last lines set width and height.
LaidOutReport syntheticReport() {
  LaidOutReport r;
  r.header.height = 30;
  r.header.operations.push_back(TextOperation{200, 4, 120, 16, "ॐ श्री गणेशाय नमः", 12, ReportFont::sanskrit, {}});
  r.footer.height = 18;
  r.footer.operations.push_back(TextOperation{470, 2, 40, 12, "kirav", 9, ReportFont::mono, {}});
  r.footer.operations.push_back(LinkOperation{470, 2, 40, 12, "https://kirav.sh/"});
  const double h = kStandardPageGeometry.contentHeight();
  // The index below is (p + i) % 4 with i at 0, 15, 30 and 45, which leaves remainders 0, 3, 2 and
  // 1. Each page therefore draws all four strings once, starting one further along than the page
  // before.
  const char* sanskrit[] = {"भगवन्परमं पुण्यं गुह्यं वेदाङ्गमुत्तमम् ।", "त्रिस्कन्धं ज्यौतिषं होरा गणितं संहितेति च ॥", "अत्र तत्र सर्वत्र",
                            "अग्निमीळे पुरोहितं"};
  const ReportFont latin[] = {ReportFont::regular, ReportFont::bold, ReportFont::italic, ReportFont::mono,
                              ReportFont::monoBold};
  for (int p = 0; p < 150; ++p) {
    const double top = p * h;
    r.anchors["p" + std::to_string(p)] = top;
    for (int i = 0; i < 60; ++i) {
      // Lines are 11 high at a pitch of 11.5, so the keep ranges leave a gap of 0.5 and never
      // overlap. The last line, i = 59, starts at top + 688.5.
      const double y = top + 10 + i * 11.5;
      if (i % 15 == 0) {
        r.operations.push_back(TextOperation{12, y, 300, 11, sanskrit[(p + i) % 4], 9, ReportFont::sanskrit, {}});
      } else {
        r.operations.push_back(TextOperation{12,
                                             y,
                                             300,
                                             11,
                                             "Planet " + std::to_string(i) + " in house " + std::to_string(p % 12 + 1) +
                                                 " at 12°34′ of the sign, page " + std::to_string(p),
                                             8,
                                             latin[i % 5],
                                             {}});
      }
      r.keep.push_back({y, y + 11});
    }
    // The remainders mix the variants: of 20 rectangles, 7 take the value 6.0, the 10 odd ones
    // take a colour and 0.75, and 5 of those odd ones also set the final flag. The optional types
    // are spelled out because the two branches of ?: need a common type with std::nullopt.
    for (int i = 0; i < 20; ++i) {
      r.operations.push_back(
          RectOperation{0,
                        top + i * 34,
                        523,
                        30,
                        {0.95, 0.94, 0.9},
                        i % 3 ? 0.0 : 6.0,
                        i % 2 ? std::optional<ReportColor>{ReportColor{0.5, 0.4, 0.3}} : std::nullopt,
                        i % 2 ? std::optional<double>{0.75} : std::nullopt,
                        i % 4 == 1});
    }
    for (int i = 0; i < 2; ++i) {
      PathOperation path;
      path.x = 300;
      path.y = top + 100 + i * 200;
      path.width = 200;
      path.height = 200;
      // A closed square, its two diagonals and a quarter circle of radius 100, so lines, closing
      // and arcs are all exercised.
      path.d = "M0 0L200 0L200 200L0 200Z M0 0L200 200 M200 0L0 200 M100 0A100 100 0 0 1 200 100";
      // Scales by 0.75 and moves to the same x and y as the box, so 200 path units cover 150.
      path.matrix = {0.75, 0, 0, 0.75, 300, top + 100 + i * 200};
      path.stroke = ReportColor{0.3, 0.2, 0.2};
      path.strokeWidth = 0.8;
      r.operations.push_back(path);
      // The modulo keeps every target among the anchors made above: page 149 links to p6.
      r.operations.push_back(LinkOperation{12, top + 300 + i * 20, 80, 10, "#p" + std::to_string((p + 7) % 150)});
    }
  }
  r.width = 523.28;
  r.height = 150 * h;
  return r;
}

void BM_RenderSynthetic150Pages(benchmark::State& state) {
  // Built once before the loop, so only rendering is timed.
  const LaidOutReport report = syntheticReport();
  std::size_t bytes = 0, pages = 0;
  for (auto _ : state) {
    auto result = renderReportPdf(report, {}, {});
    if (auto* pdf = std::get_if<RenderedPdf>(&result)) {
      bytes = pdf->bytes.size();
      pages = pdf->pages;
    } else {
      state.SkipWithError(std::get<RenderFailure>(result).details.c_str());
      return;
    }
  }
  state.counters["pdf_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["pages"] = static_cast<double>(pages);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is the peak of the whole process so far, including benchmarks
  // that ran earlier.
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_RenderSynthetic150Pages)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_MeasureSanskritRun(benchmark::State& state) {
  // Converted before the loop, so the time is that of measureRun alone.
  const std::u32string text = utf8ToUtf32("त्रिस्कन्धं ज्यौतिषं होरा गणितं संहितेति च ॥");
  for (auto _ : state) benchmark::DoNotOptimize(measureRun(FontRole::sanskrit, text, 12));
}
BENCHMARK(BM_MeasureSanskritRun);

}  // namespace
