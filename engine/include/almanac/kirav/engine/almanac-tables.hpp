#pragma once
// Precomputed almanac tables for a reference place and a fixed UTC offset: festivals, eclipses
// and lunar quarters by local date, bilingual and JSON-ready. The festival and moon-phase
// tables store each distinct entry once in `_dict` and refer to it by index (format 2).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/engine/locations.hpp"

namespace kirav::engine {

inline constexpr char kDefaultFestivalTableNote[] =
    "Pre-computed festival table. Eclipses are excluded because visibility is location-dependent; use "
    "getUpcomingEclipses for those.";
inline constexpr char kDefaultEclipseTableNote[] =
    "Pre-computed eclipse table. Includes every eclipse observable from the reference location during any phase "
    "(eclipsed body above the horizon between first and last contact), so an eclipse already in progress at "
    "moon/sunrise or moon/sunset is listed. `visibleAtPeak` flags whether the peak itself is observable. Solar "
    "eclipses carry the subtype seen locally. The sutak window is present only for eclipses that warrant it: "
    "visible solar (all subtypes) and visible umbral lunar (partial/total). Penumbral lunar eclipses carry no sutak "
    "and are not religiously observed (reference almanac / pandit consensus). Times are ISO UTC.";
inline constexpr char kDefaultMoonPhaseTableNote[] =
    "Pre-computed Moon-phase table (new / first quarter / full / last quarter). Phases are astronomical instants, "
    "the same worldwide; the date column is the instant mapped to the table timezone. New moon = Amavasya, full "
    "moon = Purnima. These are precise instants, distinct from the same-named tithis (which are ~24h windows). "
    "Times are ISO UTC.";

struct AlmanacTableOptions {
  double timezoneOffsetMinutes = 0;
  double startYear = 0, endYear = 0;
  std::vector<std::string> languages = {"en", "hi"};
  std::string referenceLocation;
  std::string generatedAt;
  std::optional<std::string> note;           // absent: the table's default note
  GeoLocation location{0, 0, std::nullopt};  // festival and eclipse tables
  // Festival table.
  std::string ayanamsa = "lahiri";
  std::string masaSystem = "purnimanta";
  std::string region = "all";
  // Eclipse table.
  bool visibleOnly = true;
};

// {_meta, _dict, years}: festivals by local date, eclipse entries left out.
nlohmann::ordered_json buildFestivalsTable(const AlmanacTableOptions& options);
// {_meta, years}: eclipses filed under the local date of their peak.
nlohmann::ordered_json buildEclipsesTable(const AlmanacTableOptions& options);
// {_meta, _dict, years}: the four quarters by local date, instants in epoch milliseconds.
nlohmann::ordered_json buildMoonPhasesTable(const AlmanacTableOptions& options);

}  // namespace kirav::engine
