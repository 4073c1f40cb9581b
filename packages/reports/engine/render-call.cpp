#include "render-call.hpp"

#include <algorithm>

#include "kirav/reports/pdf-render.hpp"

namespace kirav::reports {

EngineRenderOutcome renderWithPdfWriter(const LaidOutReport& report, const EngineProgress& progress,
                                        std::stop_token stop) {
  // Counts travel as protocol progress (0 to 150); the writer never counts past the page limit.
  const auto count = [](std::optional<std::size_t> n) -> std::optional<int> {
    if (!n) return std::nullopt;
    return static_cast<int>(std::min<std::size_t>(*n, kReportEngineProgressLimit));
  };
  const RenderProgress forward = [&](std::string_view stage, std::optional<std::size_t> done,
                                     std::optional<std::size_t> total) { progress(stage, count(done), count(total)); };
  auto rendered = renderReportPdf(report, forward, stop);
  if (auto* pdf = std::get_if<RenderedPdf>(&rendered)) return {runtime::bytesOf(pdf->bytes), {}};
  const auto& failure = std::get<RenderFailure>(rendered);
  return {std::nullopt, {failure.code, "", failure.details}};
}

}  // namespace kirav::reports
