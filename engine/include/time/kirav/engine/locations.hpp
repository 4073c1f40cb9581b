#pragma once
// Observer locations: the record, its check, and the fixed reference points used when the
// user gives no location.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kirav::engine {

struct GeoLocation {
  double latitude;                  // degrees, north positive
  double longitude;                 // degrees, east positive
  std::optional<double> elevation;  // metres above the ellipsoid; absent reads as 0
  bool operator==(const GeoLocation&) const = default;
};

// Ujjain, the prime meridian of the siddhantas.
inline constexpr GeoLocation TRADITIONAL_REFERENCE{23.1765, 75.7885, 0.0};
// On the 82.5 degrees E meridian that defines Indian Standard Time.
inline constexpr GeoLocation MODERN_REFERENCE{23.1833, 82.5, 0.0};

// Raises INVALID_LATITUDE, INVALID_LONGITUDE or INVALID_ELEVATION (checked in that order)
// unless latitude is finite in [-90, 90], longitude finite in [-180, 180] and elevation,
// when present, finite and >= -500 m.
void validateLocation(const GeoLocation& location);

// "traditional" or "modern"; anything else raises INVALID_INPUT.
GeoLocation referenceLocation(std::string_view mode);

struct ResolvedLocation {
  GeoLocation location;
  std::string reference;  // "traditional", "modern" or "practical" (the caller's own)
};

// Absent: the reference location of `mode`; present: validated, reference "practical".
ResolvedLocation resolveLocation(const std::optional<GeoLocation>& location, std::string_view mode = "traditional");
// The same for a value from outside: null is absent, an object is read by its latitude,
// longitude and elevation members, and anything else raises INVALID_INPUT "Location must be
// a GeoLocation object or absent, got {type}" with the JavaScript type name.
ResolvedLocation resolveLocation(const nlohmann::json& value, std::string_view mode = "traditional");

// A named place an observer or a birth is tied to: coordinates and the zone of its clock.
struct ObserverLocation {
  std::string label;
  std::string detail;
  double latitude = 0;
  double longitude = 0;
  std::string timezone;
  bool operator==(const ObserverLocation&) const = default;
};
bool validCoordinates(double latitude, double longitude);
// A zone name the zone database lists (never a path, never a numeric offset).
bool validTimezone(std::string_view zone);
// A non-blank label, valid coordinates and a listed zone.
bool isObserverLocation(const ObserverLocation& place);
// Label and detail, trimmed, the non-empty ones joined by ", ".
std::string locationName(const ObserverLocation& place);
// Ujjain, Varanasi, Bengaluru.
const std::vector<ObserverLocation>& panchangReferencePlaces();

}  // namespace kirav::engine
