#include "render-call.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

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
  if (auto* pdf = std::get_if<RenderedPdf>(&rendered)) {
    if (!pdf->notes.empty()) {
      // Drawn with the missing-glyph box: the report is kept, the reason goes to the diagnostics.
      std::string where;
      for (std::size_t i = 0; i < pdf->notes.size() && i < 8; ++i) {
        where += (i ? ", " : "operation ") + std::to_string(pdf->notes[i].operation);
      }
      writeEngineDiagnostic({"", pdf->notes.front().reason,
                             "No packaged face draws some text (" + where + "); the missing-glyph box stands in"});
    }
    return {runtime::bytesOf(pdf->bytes), {}};
  }
  const auto& failure = std::get<RenderFailure>(rendered);
  // The details are the renderer's compact JSON; its reason also travels on its own.
  const auto details = nlohmann::json::parse(failure.details, nullptr, false);
  std::string reason;
  if (details.is_object() && details.contains("reason") && details["reason"].is_string()) {
    reason = details["reason"].get<std::string>();
  }
  return {std::nullopt, {failure.code, reason, failure.details}};
}

}  // namespace kirav::reports
