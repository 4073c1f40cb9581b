/*
 * Maps each error code to a fixed upper-case text for use outside the enum. The views point at
 * string literals, so they stay valid for the whole run and callers need not copy them.
 */
#include "kirav/engine/errors.hpp"

namespace kirav::engine {

std::string_view panchangErrorCodeText(PanchangErrorCode code) noexcept {
  // There is no default case, so compilers that check enum switches can warn when a new code lacks
  // its text.
  switch (code) {
    case PanchangErrorCode::InvalidLatitude:
      return "INVALID_LATITUDE";
    case PanchangErrorCode::InvalidLongitude:
      return "INVALID_LONGITUDE";
    case PanchangErrorCode::InvalidElevation:
      return "INVALID_ELEVATION";
    case PanchangErrorCode::InvalidDate:
      return "INVALID_DATE";
    case PanchangErrorCode::InvalidAyanamsa:
      return "INVALID_AYANAMSA";
    case PanchangErrorCode::InvalidTimezone:
      return "INVALID_TIMEZONE";
    case PanchangErrorCode::TimezoneResolutionFailed:
      return "TIMEZONE_RESOLUTION_FAILED";
    case PanchangErrorCode::NoSunrise:
      return "NO_SUNRISE";
    case PanchangErrorCode::NoSunset:
      return "NO_SUNSET";
    case PanchangErrorCode::SearchDiverged:
      return "SEARCH_DIVERGED";
    case PanchangErrorCode::InvalidInput:
      return "INVALID_INPUT";
    case PanchangErrorCode::Circumpolar:
      return "CIRCUMPOLAR";
    case PanchangErrorCode::PlacidusDiverged:
      return "PLACIDUS_DIVERGED";
    case PanchangErrorCode::SahamDependencyError:
      return "SAHAM_DEPENDENCY_ERROR";
  }
  // Reached for a value that matches no case, such as an integer cast to the enum; noexcept rules
  // out throwing here.
  return "UNKNOWN";
}

}  // namespace kirav::engine
