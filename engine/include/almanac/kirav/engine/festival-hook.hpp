#pragma once
// The one place where the daily almanac asks for the festivals of a Hindu day. The rules that
// answer live in the festival module.

#include <optional>
#include <string>
#include <vector>

#include "kirav/engine/locations.hpp"
#include "kirav/engine/muhurta.hpp"
#include "kirav/engine/panchang-elements.hpp"

namespace kirav::engine {

struct FestivalEntry {
  std::string key;
  std::string name;
  std::string type;  // "major", "minor", "ekadashi", ..., "eclipse"
  std::optional<std::string> description;
};

// What the almanac knows of the day when it asks. Without day geometry (an instant almanac)
// only the limbs, months and language are meaningful.
struct FestivalDayContext {
  bool hasDayGeometry = false;
  Instant sunrise = 0, sunset = 0, nextSunrise = 0;
  GeoLocation location{0, 0, std::nullopt};
  int offsetMinutes = 0;
  TithiInfo tithi;
  NakshatraInfo nakshatra;
  int vara = 0;
  ChandraMasa chandramasa;
  int solarMasa = 0;
  std::optional<int> varaMasa;  // the region "nepal" reads months by the Sun
  std::optional<Instant> moonrise;
  std::optional<Bhadra> bhadra;
  std::string region = "all";
  std::string language = "en";
  SkyFunctions sky;  // sidereal, the request's cache
};

std::vector<FestivalEntry> festivalsForDay(const FestivalDayContext& context);

}  // namespace kirav::engine
