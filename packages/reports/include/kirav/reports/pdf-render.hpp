#pragma once
// The report engine's last step: a laid-out report (version 3) to the bytes of its PDF.
#include <stop_token>
#include <variant>

#include "kirav/reports/laid-out-report.hpp"
#include "kirav/reports/pdf-pages.hpp"

namespace kirav::reports {

// Paginates the report as the layout did, then draws every page. Failures carry the engine's
// code ("layout_failed" with reason "pagination_limit", "unsupported_glyph" is never a failure,
// "fonts_failed", "artwork_failed", "encoding_failed", "cancelled") and JSON details. The same
// record always gives the same bytes.
std::variant<RenderedPdf, RenderFailure> renderReportPdf(const LaidOutReport& report, const RenderProgress& progress,
                                                         std::stop_token stop);

// The drawing input of a record and its pages (exposed for the benchmark and tests).
DrawReport drawReportOf(const LaidOutReport& report, const std::vector<ReportPage>& pages);

}  // namespace kirav::reports
