/*
 * Turns a typed place name into observer locations, either by asking a web search service or by
 * looking in a gazetteer. The online path builds the address, reads a JSON answer of limited size
 * and passes it to a tolerant reader that skips unusable entries. The offline path converts the
 * gazetteer's hits. Both cut texts to the same limits and keep only places that isObserverLocation
 * accepts. Request failures become PlaceSearchError, while a cancelled request becomes AbortError.
 */
#include "kirav/app/place-search.hpp"

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::app {

namespace {

// Anything but a string counts as empty, so one odd field does not throw away the whole answer.
std::string textField(const runtime::Json& item, const char* key) {
  const auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string placeSearchUrl(std::string_view baseUrl, std::string_view text) {
  // Trailing slashes are removed, so a base with or without one gives a single slash before "v1".
  std::string base(baseUrl);
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string name = runtime::truncateUtf16(runtime::trimText(text), kMaxPlaceQueryUnits);
  return base + "/v1/search?name=" + runtime::encodeUriComponent(name) + "&count=" + std::to_string(kMaxPlaceResults) +
         "&language=en&format=json";
}

std::vector<ObserverLocation> placeSearchResults(const runtime::Json& answer) {
  std::vector<ObserverLocation> out;
  if (!answer.is_object()) return out;
  const auto results = answer.find("results");
  if (results == answer.end() || !results->is_array()) return out;
  for (const auto& item : *results) {
    // Counts accepted places, so skipped entries do not use up the limit.
    if (out.size() >= kMaxPlaceResults) break;
    if (!item.is_object()) continue;
    const auto lat = item.find("latitude");
    const auto lng = item.find("longitude");
    if (lat == item.end() || lng == item.end() || !lat->is_number() || !lng->is_number()) continue;
    ObserverLocation p;
    p.label = runtime::truncateUtf16(runtime::trimText(textField(item, "name")), kMaxPlaceLabelUnits);
    p.latitude = lat->get<double>();
    p.longitude = lng->get<double>();
    p.timezone = textField(item, "timezone");
    std::string detail;
    for (const char* key : {"admin1", "country"}) {
      const std::string part = runtime::trimText(textField(item, key));
      // A region named like the place itself is left out: label "Delhi", admin1 "Delhi" and
      // country "India" give the detail "India".
      if (part.empty() || part == p.label) continue;
      if (!detail.empty()) detail += ", ";
      detail += part;
    }
    p.detail = runtime::truncateUtf16(detail, kMaxPlaceDetailUnits);
    if (isObserverLocation(p)) out.push_back(std::move(p));
  }
  return out;
}

std::vector<ObserverLocation> searchOfflineLocations(const gazetteer::Gazetteer& places, std::string_view text,
                                                     runtime::Language language) {
  std::vector<ObserverLocation> out;
  const std::string query = runtime::truncateUtf16(runtime::trimText(text), kMaxPlaceQueryUnits);
  for (const auto& place : places.search(query, kMaxPlaceResults, language)) {
    ObserverLocation p;
    p.label = runtime::truncateUtf16(place.label, kMaxPlaceLabelUnits);
    p.detail = runtime::truncateUtf16(place.detail(), kMaxPlaceDetailUnits);
    p.latitude = place.latitude;
    p.longitude = place.longitude;
    p.timezone = place.timezone;
    // The zones were checked against the build machine's zone index; this machine's decides.
    if (isObserverLocation(p)) out.push_back(std::move(p));
  }
  return out;
}

std::vector<ObserverLocation> searchObserverLocations(runtime::HttpClient& client, std::string_view baseUrl,
                                                      std::string_view text, std::stop_token stop) {
  runtime::HttpRequest request;
  request.url = placeSearchUrl(baseUrl, text);
  request.headers.push_back({"Accept", "application/json"});
  request.maxBodyBytes = kMaxPlaceAnswerBytes;
  runtime::Json answer;
  try {
    auto transfer = client.open(std::move(request));
    auto response = transfer->send(stop);
    if (response.status < 200 || response.status > 299) throw PlaceSearchError();
    answer = runtime::readBoundedJson(response, kMaxPlaceAnswerBytes, stop);
  } catch (const runtime::HttpError& e) {
    // Cancellation gets its own exception, so a caller can tell it from a search that failed.
    if (e.code() == runtime::HttpErrorCode::Cancelled) throw runtime::AbortError();
    throw PlaceSearchError();
  } catch (const runtime::ApiRequestError&) {
    throw PlaceSearchError();
  }
  return placeSearchResults(answer);
}

}  // namespace kirav::app
