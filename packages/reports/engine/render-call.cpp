#include "render-call.hpp"

namespace kirav::reports {

EngineRenderOutcome renderWithPdfWriter(const LaidOutReport&, const EngineProgress&, std::stop_token) {
  return {std::nullopt, {"worker_failed", "", "The PDF writer is not part of this build."}};
}

}  // namespace kirav::reports
