#include "render-call.hpp"

#include <nlohmann/json.hpp>

#include "kirav/reports/pdf-render.hpp"

namespace kirav::reports {

EngineRenderOutcome renderWithPdfWriter(const LaidOutReport& report, const EngineProgress& progress,
                                        std::stop_token stop) {
  const RenderProgress forward = [&](std::string_view stage, std::optional<std::size_t> done,
                                     std::optional<std::size_t> total) {
    if (!progress) return;
    progress(stage, done ? std::optional<int>(static_cast<int>(*done)) : std::nullopt,
             total ? std::optional<int>(static_cast<int>(*total)) : std::nullopt);
  };
  auto result = renderReportPdf(report, forward, stop);
  if (auto* pdf = std::get_if<RenderedPdf>(&result)) {
    if (!pdf->notes.empty()) {
      // Drawn with the missing-glyph box: the report is kept, the reason goes to the diagnostics.
      std::string where;
      for (std::size_t i = 0; i < pdf->notes.size() && i < 8; ++i) {
        where += (i ? ", " : "operation ") + std::to_string(pdf->notes[i].operation);
      }
      writeEngineDiagnostic({"", pdf->notes.front().reason,
                             "No packaged face draws some text (" + where + "); the missing-glyph box stands in"});
    }
    return {runtime::Bytes(pdf->bytes.begin(), pdf->bytes.end()), {}};
  }
  const auto& f = std::get<RenderFailure>(result);
  ReportFailure failure{f.code, "", f.details};
  // The details are the renderer's own compact JSON; its reason travels on its own.
  const auto details = nlohmann::json::parse(f.details, nullptr, false);
  if (details.is_object() && details.contains("reason") && details["reason"].is_string()) {
    failure.reason = details["reason"].get<std::string>();
  }
  return {std::nullopt, failure};
}

}  // namespace kirav::reports
