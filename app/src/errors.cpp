/*
 * Sorts a caught exception in two separate ways: panchangFailureId picks a message id for the user
 * and panchangFailureText looks that id up in English, while recordUnexpectedError files the
 * exception under one of three fault kinds. Both ways test the dynamic type, so a caller can pass
 * whatever std::exception it caught.
 */
#include "kirav/app/errors.hpp"
#include "kirav/app/messages.hpp"

#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::app {

std::string_view panchangFailureId(const std::exception& error) {
  using Code = engine::PanchangErrorCode;
  // The pointer form of the cast gives null for other types, which then get the general
  // calculation text.
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error)) {
    switch (e->code()) {
      case Code::NoSunrise:
      case Code::NoSunset:
      case Code::Circumpolar:
        return "error.no-sunrise";
      case Code::InvalidLatitude:
      case Code::InvalidLongitude:
        return "error.coordinates";
      case Code::InvalidTimezone:
      case Code::TimezoneResolutionFailed:
        return "error.timezone";
      case Code::InvalidDate:
        return "error.civil-date";
      default:
        break;
    }
  }
  return "error.calculation";
}

std::string_view panchangFailureText(const std::exception& error) {
  return messages().text(panchangFailureId(error), Language::English);
}

void recordUnexpectedError(std::string_view where, const std::exception& error) {
  if (const auto* e = dynamic_cast<const engine::PanchangError*>(&error))
    return runtime::recordFault(kEngineErrorFault, where, e->codeText());
  if (dynamic_cast<const engine::RangeError*>(&error))
    return runtime::recordFault(kRangeErrorFault, where, error.what());
  runtime::recordFault(kUnexpectedErrorFault, where, error.what());
}

}  // namespace kirav::app
