#include "kirav/app/errors.hpp"

#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::app {

std::string_view panchangFailureText(const std::exception& error) {
  namespace codes = engine::codes;
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error)) {
    const std::string& code = e->code();
    if (code == codes::kNoSunrise || code == codes::kNoSunset || code == codes::kCircumpolar)
      return "No local sunrise is available for this date and location, so a Panchang cannot be calculated.";
    if (code == codes::kInvalidLatitude || code == codes::kInvalidLongitude)
      return "Enter a latitude from −90° to 90° and a longitude from −180° to 180°.";
    if (code == codes::kInvalidTimezone || code == codes::kTimezoneResolutionFailed)
      return "Enter a valid IANA timezone for this location.";
    if (code == codes::kInvalidDate) return "Enter a valid civil date for this location.";
  }
  return "The Panchang could not be calculated. Check the selected date and location.";
}

void recordUnexpectedError(std::string_view where, const std::exception& error) {
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error))
    return runtime::recordFault(kEngineErrorFault, where, e->code());
  if (dynamic_cast<const engine::RangeError*>(&error))
    return runtime::recordFault(kRangeErrorFault, where, error.what());
  runtime::recordFault(kUnexpectedErrorFault, where, error.what());
}

}  // namespace kirav::app
