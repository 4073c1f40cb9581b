/*
 * Checks geographic positions and settles which one a calculation uses: the caller's own, or a
 * fixed reference chosen by mode when none is given. JSON input is first tested member by member,
 * so that error messages can quote the wrong value, and is then passed to the typed overload,
 * which applies the range checks. Observer places have their own yes-or-no checks, a display name
 * builder and a short built-in list.
 */
#include "kirav/engine/locations.hpp"

#include <cmath>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {
namespace {

using runtime::numberToString;

constexpr size_t kMaxShownText = 100;  // longer outside text is cut in messages

// A value as JavaScript's String() shows it in a message; absent members are "undefined".
std::string shown(const nlohmann::json* v) {
  // A null pointer stands for a missing member and is told apart from a JSON null.
  if (!v) return "undefined";
  if (v->is_null()) return "null";
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  if (v->is_number()) return numberToString(v->get<double>());
  if (v->is_string()) return v->get_ref<const std::string&>().substr(0, kMaxShownText);
  if (v->is_array()) return "[array]";
  return "[object Object]";
}

const char* typeName(const nlohmann::json& v) {
  if (v.is_boolean()) return "boolean";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  return "object";
}

// Also returns nullptr when v is not an object, so an array simply appears to lack the member.
const nlohmann::json* member(const nlohmann::json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

double number(const nlohmann::json* v) { return v && v->is_number() ? v->get<double>() : std::nan(""); }

}  // namespace

void validateLocation(const GeoLocation& location) {
  const double lat = location.latitude;
  // Written as a negated condition so that NaN and infinities fail with the out-of-range values.
  // The limits themselves are accepted.
  if (!(std::isfinite(lat) && lat >= -90 && lat <= 90))
    throw PanchangError(PanchangErrorCode::InvalidLatitude,
                        "Latitude must be a finite number between -90 and 90, got " + numberToString(lat));
  const double lon = location.longitude;
  if (!(std::isfinite(lon) && lon >= -180 && lon <= 180))
    throw PanchangError(PanchangErrorCode::InvalidLongitude,
                        "Longitude must be a finite number between -180 and 180, got " + numberToString(lon));
  if (location.elevation) {
    const double e = *location.elevation;
    // There is no upper limit on elevation other than being finite.
    if (!(std::isfinite(e) && e >= -500))
      throw PanchangError(PanchangErrorCode::InvalidElevation,
                          "Elevation must be >= -500 meters, got " + numberToString(e));
  }
}

GeoLocation referenceLocation(std::string_view mode) {
  if (mode == "traditional") return TRADITIONAL_REFERENCE;
  if (mode == "modern") return MODERN_REFERENCE;
  throw PanchangError(PanchangErrorCode::InvalidInput, "Reference mode must be 'traditional' or 'modern', got " +
                                                           std::string(mode.substr(0, kMaxShownText)));
}

ResolvedLocation resolveLocation(const std::optional<GeoLocation>& location, std::string_view mode) {
  // The mode matters, and is checked, just when no location is given; otherwise the result is
  // marked "practical" whatever the mode says.
  if (!location) return {referenceLocation(mode), std::string(mode)};
  validateLocation(*location);
  return {*location, "practical"};
}

ResolvedLocation resolveLocation(const nlohmann::json& value, std::string_view mode) {
  if (value.is_null()) return resolveLocation(std::optional<GeoLocation>{}, mode);
  // Arrays pass this test but have no members, so they fail below with latitude shown as
  // "undefined".
  if (!value.is_object() && !value.is_array())
    throw PanchangError(PanchangErrorCode::InvalidInput,
                        std::string("Location must be a GeoLocation object or absent, got ") + typeName(value));
  // Members that are not numbers fail the checks with their own text in the message.
  const nlohmann::json* lat = member(value, "latitude");
  const nlohmann::json* lon = member(value, "longitude");
  const nlohmann::json* elev = member(value, "elevation");
  const auto fail = [](PanchangErrorCode code, const std::string& head, const nlohmann::json* v) {
    throw PanchangError(code, head + shown(v));
  };
  const auto isNumber = [](const nlohmann::json* v) { return v && v->is_number(); };
  if (!isNumber(lat))
    fail(PanchangErrorCode::InvalidLatitude, "Latitude must be a finite number between -90 and 90, got ", lat);
  // Longitude 0 is a filler that lets latitude be fully checked first: with latitude 95 and a text
  // longitude, the error is about latitude.
  validateLocation({number(lat), 0, std::nullopt});
  if (!isNumber(lon))
    fail(PanchangErrorCode::InvalidLongitude, "Longitude must be a finite number between -180 and 180, got ", lon);
  GeoLocation location{number(lat), number(lon), std::nullopt};
  validateLocation(location);
  // A null elevation counts as absent. A number is stored here, and its range is checked by the
  // call at the end.
  if (elev && !elev->is_null()) {
    if (!elev->is_number()) fail(PanchangErrorCode::InvalidElevation, "Elevation must be >= -500 meters, got ", elev);
    location.elevation = number(elev);
  }
  return resolveLocation(std::optional<GeoLocation>(location), mode);
}

bool validCoordinates(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
         std::fabs(longitude) <= 180;
}

bool validTimezone(std::string_view zone) {
  // Refuses plain offsets such as +05:30 before the name lookup.
  if (zone.empty() || zone.size() > 64 || zone.front() == '+' || zone.front() == '-') return false;
  return isKnownZoneName(zone);
}

bool isObserverLocation(const ObserverLocation& p) {
  // The detail text may be blank; the label may not.
  return !runtime::isBlank(p.label) && validCoordinates(p.latitude, p.longitude) && validTimezone(p.timezone);
}

std::string locationName(const ObserverLocation& p) {
  std::string out;
  for (const auto& part : {runtime::trimText(p.label), runtime::trimText(p.detail)}) {
    // Skipping empty parts avoids a stray comma: a label without detail is returned alone.
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

const std::vector<ObserverLocation>& panchangReferencePlaces() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<ObserverLocation> places{
      {"Ujjain", "Madhya Pradesh, India", 23.1765, 75.7885, "Asia/Kolkata"},
      {"Varanasi", "Uttar Pradesh, India", 25.3176, 82.9739, "Asia/Kolkata"},
      {"Bengaluru", "Karnataka, India", 12.9716, 77.5946, "Asia/Kolkata"},
  };
  return places;
}

}  // namespace kirav::engine
