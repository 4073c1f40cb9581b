#pragma once
// The one place the engine calls the PDF writer.

#include "kirav/reports/report-engine.hpp"

namespace kirav::reports {

EngineRenderOutcome renderWithPdfWriter(const LaidOutReport& report, const EngineProgress& progress,
                                        std::stop_token stop);

}  // namespace kirav::reports
