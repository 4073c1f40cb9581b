#include "kirav/app/errors.hpp"
#include "kirav/app/messages.hpp"

#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::app {

std::string_view panchangFailureId(const std::exception& error) {
  namespace codes = engine::codes;
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error)) {
    const std::string& code = e->code();
    if (code == codes::kNoSunrise || code == codes::kNoSunset || code == codes::kCircumpolar) return "error.no-sunrise";
    if (code == codes::kInvalidLatitude || code == codes::kInvalidLongitude) return "error.coordinates";
    if (code == codes::kInvalidTimezone || code == codes::kTimezoneResolutionFailed) return "error.timezone";
    if (code == codes::kInvalidDate) return "error.civil-date";
  }
  return "error.calculation";
}

std::string_view panchangFailureText(const std::exception& error) {
  return messages().text(panchangFailureId(error), Language::English);
}

void recordUnexpectedError(std::string_view where, const std::exception& error) {
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error))
    return runtime::recordFault(kEngineErrorFault, where, e->code());
  if (dynamic_cast<const engine::RangeError*>(&error))
    return runtime::recordFault(kRangeErrorFault, where, error.what());
  runtime::recordFault(kUnexpectedErrorFault, where, error.what());
}

}  // namespace kirav::app
