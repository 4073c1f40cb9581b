#pragma once
// Place search for the almanac screen. By default offline, in the gazetteer compiled into the
// executable: nothing is sent anywhere. When a geocoding service's host is configured, one GET
// to its "/v1/search" instead, each answer turned into an observer location. Either way places
// that are not sound observer locations are dropped.

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/gazetteer/gazetteer.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

inline constexpr std::string_view kPlaceSearchUnavailable = "Place search is unavailable. Try again.";
inline constexpr std::size_t kMaxPlaceQueryUnits = 100;
inline constexpr std::size_t kMaxPlaceResults = 5;
inline constexpr std::uint64_t kMaxPlaceAnswerBytes = 256 * 1024;

// Thrown with kPlaceSearchUnavailable for any failure but a cancellation (AbortError).
class PlaceSearchError : public std::runtime_error {
 public:
  PlaceSearchError() : std::runtime_error(std::string(kPlaceSearchUnavailable)) {}
};

// "https://host[:port]" + "/v1/search?name=...&count=5&language=en&format=json".
std::string placeSearchUrl(std::string_view baseUrl, std::string_view text);
// The answer's results as observer locations (at most five, each one valid).
std::vector<ObserverLocation> placeSearchResults(const runtime::Json& answer);
std::vector<ObserverLocation> searchObserverLocations(runtime::HttpClient& client, std::string_view baseUrl,
                                                      std::string_view text, std::stop_token stop = {});
// The offline search: at most five places of the gazetteer, best first, the detail ("state,
// country") in the language asked for; a Devanagari query is answered with the Devanagari name.
std::vector<ObserverLocation> searchOfflineLocations(const gazetteer::Gazetteer& places, std::string_view text,
                                                     runtime::Language language);

}  // namespace kirav::app
